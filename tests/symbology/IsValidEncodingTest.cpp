/*
 * Checks how isValidEncoding judges a reading from its digits and the character sets they were
 * read in. A table row is turned into a BarcodeResult and judged twice, under the strict and the
 * lenient EAN-13 sum rule. Both calls must report the same first and check digits, whatever the
 * verdict, and must leave the record's digits and sets as they were.
 */
#include "symbology/IsValidEncoding.h"

#include "symbology/BarcodeResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// digits: one character per encoded position ('A' = 10, '-' = -1);
// sets: 'L', 'G', 'R' or 'x' (3 stands for R, 'x' for an unset 0).
BarcodeResult makeResult(BCDTypes type, const std::string& digits, const std::string& sets) {
    // The type fixes the array lengths, and characters beyond them are ignored. Positions that a
    // short string does not reach keep their starting values.
    BarcodeResult r(type);
    for (std::size_t i = 0; i < digits.size() && i < r.digits.size(); ++i)
        r.digits[i] = digits[i] == 'A' ? 10 : digits[i] == '-' ? -1 : short(digits[i] - '0');
    for (std::size_t i = 0; i < sets.size() && i < r.encodingTypes.size(); ++i)
        r.encodingTypes[i] = sets[i] == 'L' ? 1 : sets[i] == 'G' ? 2 : sets[i] == 'R' ? 3 : 0;
    return r;
}

struct Case {
    const char* name;
    BCDTypes type;
    // The type the record is built for, apart from the type asked about, so that a row can pass a
    // six-digit UPC-E record off as EAN-13.
    BCDTypes recordType;
    const char* digits;
    const char* sets;
    bool strictValid;
    bool lenientValid; // with EAN13SumRule::AcceptSumAbove215
    // Follows from the sets alone, so it is reported even when the digits are wrong; -1 if the
    // sets match no pattern.
    short firstDigit;
    // Set only for UPC-E, where the sets carry the check digit. For EAN-13 and EAN-8 it is the
    // last encoded digit, and -1 is expected here.
    short checkDigit;
};

// For UPC-E the check digit given by the sets must equal the one computed from the expanded
// number. 246738 with LGGLGL means first digit 1 and check 9; it expands to 1 24673 00008, whose
// weighted sum is 3 * 20 + 11 = 71, so 9 is right. Ending in 9 instead, the sum is 74 and needs 6,
// yet the row still reports the 9 that the sets carry.
const Case cases[] = {
    // EAN-13 4006381333931: LGLLGG gives first digit 4, S = 89, check 1.
    {"ean13 valid", EAN13, EAN13, "006381333931", "LGLLGGRRRRRR", true, true, 4, -1},
    {"ean13 wrong check", EAN13, EAN13, "006381333932", "LGLLGGRRRRRR", false, false, 4, -1},
    // 9 999999 999990: S = 216, correct check digit 4.
    {"ean13 all nines", EAN13, EAN13, "999999999994", "LGGLGLRRRRRR", true, true, 9, -1},
    {"ean13 all nines wrong check", EAN13, EAN13, "999999999990", "LGGLGLRRRRRR", false, true, 9, -1},
    {"ean13 all nines check out of range", EAN13, EAN13, "99999999999A", "LGGLGLRRRRRR", false, false, 9, -1},
    {"ean13 parity not in table", EAN13, EAN13, "006381333931", "LLLLLGRRRRRR", false, false, -1, -1},
    {"ean13 set R on the left", EAN13, EAN13, "006381333931", "LGLRGGRRRRRR", false, false, -1, -1},
    {"ean13 unset left sets", EAN13, EAN13, "006381333931", "xxxxxxxxxxxx", false, false, -1, -1},
    {"ean13 digit above 9", EAN13, EAN13, "00638133393A", "LGLLGGRRRRRR", false, false, 4, -1},
    {"ean13 negative digit", EAN13, EAN13, "0-6381333931", "LGLLGGRRRRRR", false, false, 4, -1},
    {"ean13 record too short", EAN13, UPCE, "006381", "LGLLGG", false, false, -1, -1},
    // EAN-8 96385074: S = 86.
    {"ean8 valid", EAN8, EAN8, "96385074", "LLLLRRRR", true, true, -1, -1},
    {"ean8 wrong check", EAN8, EAN8, "96385075", "LLLLRRRR", false, false, -1, -1},
    {"ean8 negative digit", EAN8, EAN8, "-6385074", "LLLLRRRR", false, false, -1, -1},
    // UPC-E, one reading per expansion rule of the last digit.
    {"upce 0 123456 5", UPCE, UPCE, "123456", "GLLGGL", true, true, 0, 5},
    {"upce inverse pattern", UPCE, UPCE, "123456", "LGGLLG", false, false, 1, 5},
    {"upce 1 123456 2", UPCE, UPCE, "123456", "LLGGLG", true, true, 1, 2},
    // (0 425261 4 is UPC-A 042100005264.)
    {"upce d6 0-2: 0 425261 4", UPCE, UPCE, "425261", "GLGGLL", true, true, 0, 4},
    {"upce d6 0-2: 0 672342 0", UPCE, UPCE, "672342", "GGGLLL", true, true, 0, 0},
    {"upce d6 3: 0 187423 8", UPCE, UPCE, "187423", "GLGLLG", true, true, 0, 8},
    {"upce d6 4: 1 318294 0", UPCE, UPCE, "318294", "LLLGGG", true, true, 1, 0},
    {"upce d6 5-9: 1 246738 9", UPCE, UPCE, "246738", "LGGLGL", true, true, 1, 9},
    {"upce d6 5-9 wrong check", UPCE, UPCE, "246739", "LGGLGL", false, false, 1, 9},
    {"upce parity not in table", UPCE, UPCE, "123456", "LLLLLL", false, false, -1, -1},
    {"upce d6 above 9", UPCE, UPCE, "12345A", "GLLGGL", false, false, 0, 5},
    {"upce digit negative", UPCE, UPCE, "1-3456", "GLLGGL", false, false, 0, 5},
    {"upce set R", UPCE, UPCE, "123456", "RLLGGL", false, false, -1, -1},
    {"no type", BCD_NONE, EAN13, "006381333931", "LGLLGGRRRRRR", false, false, -1, -1},
    {"type 3", static_cast<BCDTypes>(3), EAN13, "006381333931", "LGLLGGRRRRRR", false, false, -1, -1},
};

} // namespace

TEST(IsValidEncoding, Readings) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BarcodeResult r = makeResult(c.recordType, c.digits, c.sets);
        const BarcodeResult before = r;
        // No row expects 77, so an output that the function leaves unwritten fails the test, also
        // when the reading is refused.
        short first = 77, check = 77;
        EXPECT_EQ(isValidEncoding(c.type, r, first, check), c.strictValid);
        EXPECT_EQ(first, c.firstDigit);
        EXPECT_EQ(check, c.checkDigit);
        // Set again so that the second call cannot pass on values left by the first.
        first = check = 77;
        EXPECT_EQ(isValidEncoding(c.type, r, first, check, EAN13SumRule::AcceptSumAbove215), c.lenientValid);
        EXPECT_EQ(first, c.firstDigit);
        EXPECT_EQ(check, c.checkDigit);
        EXPECT_EQ(r.digits, before.digits);
        EXPECT_EQ(r.encodingTypes, before.encodingTypes);
        // The first digit goes out through the parameter only; the record keeps its -1.
        EXPECT_EQ(r.firstDigit, -1);
    }
}
