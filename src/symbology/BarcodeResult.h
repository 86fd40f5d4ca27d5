#pragma once

#include "symbology/BCDTypes.h"

#include <vector>

// One candidate reading of one barcode type, with per-position detail. Every
// per-position vector has numEncodedDigits[type] entries (none for a type
// outside EAN13, EAN8, UPCE).
struct BarcodeResult {
    BCDTypes type;
    std::vector<short> digits;        // digit per encoded position, -1 = none
    std::vector<float> digitScores;   // match score of each chosen digit
    std::vector<short> shifts;        // shift of each chosen digit
    std::vector<short> secondShifts;  // secondShift of each chosen digit
    std::vector<short> encodings;     // index into allEncodings (0-29)
    std::vector<short> encodingTypes; // encoding set (1 L, 2 G, 3 R)
    short firstDigit = -1;            // EAN-13 implied first digit / UPC-E number system
    short checkDigit = -1;            // UPC-E implied check digit
    float score = 0;                  // scoreSum + minDigitScore - shiftSpread - secondShiftSpread
    float lowestDigitScore = 0;       // smallest digit score; written by the HMM decoder only
    float leftOffset = 0;             // added to the result's leftPos when finished
    float rightOffset = 0;            // added to the result's rightPos when finished
    float scoreSum = 0;               // sum of digitScores
    float minDigitScore = 0;          // smallest of digitScores
    float reserved = 0;               // never set
    float shiftSpread = 0;            // standard deviation of shifts
    float secondShiftSpread = 0;      // standard deviation of secondShifts

    explicit BarcodeResult(BCDTypes type);

    // Keeps type and vector lengths; digits to -1, the other vectors to 0,
    // firstDigit and checkDigit to -1, the floats to 0.
    void reset();
};
