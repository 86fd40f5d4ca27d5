#pragma once

#include <cstdint>

// One candidate digit at one position; the defaults are those of a fresh
// candidate before a match fills it.
struct DigitResult {
    uint16_t digit = 0xFFFF;        // 0 to 9; 0xFFFF = none
    uint16_t encoding = 0;          // identity of the candidate within a list
    float score = -1.0f;            // match score (a normalised correlation)
    int16_t shift = 0;              // column offset plus the first row offset
    int16_t secondShift = 0;        // column offset plus the second row offset
    uint16_t encodingType = 0xFFFF; // encoding set (1 L, 2 G, 3 R)
};
