#pragma once

#include "symbology/BCDTypes.h"

#include <array>
#include <cstdint>

// Constant tables of the three retail symbologies, shared by both decoders.
// Per-type tables are indexed by BCDTypes; their fourth entry (0) follows
// the three types.

using PerTypeTable = std::array<uint16_t, 4>;

// Digit positions encoded by bars (the EAN-13 first digit is not among them).
inline constexpr PerTypeTable numEncodedDigits = {12, 8, 6, 0};
// Length of the decoded digit string (UPC-E: number system, six digits, check).
inline constexpr PerTypeTable numResultChars = {13, 8, 8, 0};
// Digit positions before the centre guard (UPC-E has none: all six).
inline constexpr PerTypeTable numFirstHalfDigits = {6, 4, 6, 0};
// Modules of the start guard (bar, space, bar).
inline constexpr PerTypeTable numStartGuardModules = {3, 3, 3, 0};
// Modules of the guard after the first half: centre guard, or UPC-E end guard.
inline constexpr PerTypeTable numSecondGuardModules = {5, 5, 6, 0};

// Encoding sets of a digit character, stored as signed 16-bit values.
enum EncodingSet : int16_t {
    ENC_NONE = -1,
    ENC_L = 1, // odd parity, left half
    ENC_G = 2, // even parity, left half
    ENC_R = 3, // right half
};

// One character pattern: seven modules left to right (1 = bar, 0 = space),
// the digit and the encoding set. 12 bytes.
struct EncodingRecord {
    std::array<uint8_t, 7> modules;
    uint8_t filler;
    uint16_t digit;        // 0 to 9; 0xFFFF for middlePattern
    uint16_t encodingType; // EncodingSet 1, 2 or 3; 0xFFFF for middlePattern
};
static_assert(sizeof(EncodingRecord) == 12, "EncodingRecord is 12 bytes");

constexpr int numEncodings = 30;

// Index into allEncodings of digit d (0-9) in set s (1-3).
constexpr int encodingIndex(int digit, int set) {
    return 3 * digit + set - 1;
}

namespace detail {

// L-code patterns of digits 0 to 9, most significant bit = leftmost module.
inline constexpr std::array<uint8_t, 10> lCodePatterns = {
    0b0001101, 0b0011001, 0b0010011, 0b0111101, 0b0100011,
    0b0110001, 0b0101111, 0b0111011, 0b0110111, 0b0001011,
};

// R codes are the L codes with bars and spaces exchanged; G codes are the R
// codes read right to left.
constexpr std::array<EncodingRecord, numEncodings> makeAllEncodings() {
    std::array<EncodingRecord, numEncodings> table{};
    for (int d = 0; d < 10; ++d) {
        for (int s = ENC_L; s <= ENC_R; ++s) {
            EncodingRecord& rec = table[encodingIndex(d, s)];
            for (int m = 0; m < 7; ++m) {
                const int lBit = (lCodePatterns[d] >> (6 - m)) & 1;
                const int rBit = 1 - lBit;
                const int gBit = 1 - ((lCodePatterns[d] >> m) & 1);
                rec.modules[m] = static_cast<uint8_t>(s == ENC_L ? lBit : s == ENC_G ? gBit : rBit);
            }
            rec.filler = 0;
            rec.digit = static_cast<uint16_t>(d);
            rec.encodingType = static_cast<uint16_t>(s);
        }
    }
    return table;
}

} // namespace detail

// The 30 character patterns, by digit 0-9 and within a digit by set L, G, R:
// entry encodingIndex(d, s).
inline constexpr std::array<EncodingRecord, numEncodings> allEncodings = detail::makeAllEncodings();

// The five-module centre guard with the bar that ends every left-half
// character and the bar that begins every right-half character.
inline constexpr EncodingRecord middlePattern = {{1, 0, 1, 0, 1, 0, 1}, 0, 0xFFFF, 0xFFFF};

// [type][row][field]: fields are position (1-12), allowed set, second
// allowed set (-1 = none). Rows past numEncodedDigits have -1 in both sets.
using PositionEncodingTable = std::array<std::array<std::array<int16_t, 3>, 12>, 3>;

namespace detail {

constexpr PositionEncodingTable makePositionsToEncodingTypes() {
    PositionEncodingTable table{};
    for (int type = 0; type < 3; ++type) {
        for (int row = 0; row < 12; ++row) {
            const int pos = row + 1;
            int16_t set1 = ENC_NONE;
            int16_t set2 = ENC_NONE;
            if (type == EAN13) {
                set1 = pos <= 6 ? ENC_L : ENC_R;
                set2 = pos >= 2 && pos <= 6 ? ENC_G : ENC_NONE;
            } else if (type == EAN8 && pos <= 8) {
                set1 = pos <= 4 ? ENC_L : ENC_R;
            } else if (type == UPCE && pos <= 6) {
                set1 = ENC_L;
                set2 = ENC_G;
            }
            table[type][row] = {static_cast<int16_t>(pos), set1, set2};
        }
    }
    return table;
}

} // namespace detail

inline constexpr PositionEncodingTable allPositionsToEncodingTypes = detail::makePositionsToEncodingTypes();

// Check-digit weights: the EAN-13 first digit takes entry 0, encoded digit i
// entry i + 1; the last weight (0) belongs to the check digit itself.
inline constexpr std::array<uint16_t, 13> chkWeights = {1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 0};

// Parity tables, indexed by the encoding sets s1..s6 (1 = L, 2 = G) of six
// positions read as a base-4 number, s1 most significant. Entries without a
// valid pattern hold 0xFFFF. The EAN-13 table gives the implied first digit,
// the UPC-E table the implied check digit (number system 1 for patterns
// starting with L, 0 for patterns starting with G).
constexpr int firstDigitTableSize = 4096;
constexpr uint16_t noFirstDigit = 0xFFFF;
using FirstDigitTable = std::array<uint16_t, firstDigitTableSize>;

// Built once at compile time and never written, so decoders on different
// threads may share them freely.
extern const FirstDigitTable encTypeToFirstDigit_EAN13;
extern const FirstDigitTable encTypeToFirstDigit_UPC_E;

// The tables are constant data; this does nothing and is kept so that
// decoder constructors can still ask for the tables to be ready.
void initFirstDigitTables();
