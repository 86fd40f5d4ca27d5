/*
 * Checks the constant tables that describe the EAN and UPC symbols. The character patterns are
 * tested against the rules they obey, as well as against a few written out in full. The tables by
 * position, by type and by parity pattern are compared with expected values. For the parity tables
 * the filled entries are also counted, so that a stray entry between the listed ones is found.
 */
#include "symbology/SymbologyTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

namespace {

std::string modulesOf(const EncodingRecord& rec) {
    std::string s;
    for (uint8_t m : rec.modules) s += char('0' + m);
    return s;
}

// Reads the pattern as a number in base 4 with L as 1 and G as 2, first character highest. LLGLGG
// is 1024 + 256 + 128 + 16 + 8 + 2 = 1434. Any character other than L counts as G.
int parityIndexOf(const std::string& pattern) {
    int index = 0;
    for (char c : pattern) index = index * 4 + (c == 'L' ? 1 : 2);
    return index;
}

} // namespace

TEST(SymbologyTables, BcTypeToBCDType) {
    const struct {
        int32_t bcType;
        BCDTypes expected;
    } cases[] = {{BCT_EAN13, EAN13}, {BCT_UPCA, EAN13}, {BCT_EAN8, EAN8},     {BCT_UPCE, UPCE},
                 {4, BCD_NONE},      {-1, BCD_NONE},    {INT32_MIN, BCD_NONE}};
    for (const auto& c : cases) EXPECT_EQ(bcTypeToBCDType(c.bcType), c.expected) << c.bcType;
    // The value is pinned because -1 lies outside the tables indexed by type: code must test for
    // it before using it as an index.
    EXPECT_EQ(int(BCD_NONE), -1);
}

TEST(SymbologyTables, EncodingsFollowTheCharacterRules) {
    // The three sets of a digit are related: R is L with bars and spaces swapped, and G is R read
    // backwards. For 0 that gives 0001101, 1110010 and 0100111.
    EXPECT_EQ(modulesOf(allEncodings[encodingIndex(0, ENC_L)]), "0001101");
    EXPECT_EQ(modulesOf(allEncodings[encodingIndex(0, ENC_G)]), "0100111");
    EXPECT_EQ(modulesOf(allEncodings[encodingIndex(0, ENC_R)]), "1110010");
    EXPECT_EQ(modulesOf(allEncodings[encodingIndex(9, ENC_L)]), "0001011");
    EXPECT_EQ(modulesOf(allEncodings[encodingIndex(9, ENC_G)]), "0010111");
    EXPECT_EQ(modulesOf(allEncodings[encodingIndex(9, ENC_R)]), "1110100");

    std::set<std::string> distinct;
    for (int i = 0; i < numEncodings; ++i) {
        const EncodingRecord& rec = allEncodings[i];
        const std::string m = modulesOf(rec);
        SCOPED_TRACE(i);
        // Records run digit by digit with L, G, R inside each, so record 29 is digit 9 in set R.
        // Code that divides an index by 3 depends on this order.
        EXPECT_EQ(rec.digit, i / 3);
        EXPECT_EQ(rec.encodingType, i % 3 + 1);
        EXPECT_EQ(rec.filler, 0);
        // Two bars and two spaces; left-half characters start with a space,
        // right-half ones with a bar.
        int runs = 1;
        // Each change between neighbouring modules starts a new run: 0001101 splits into 000, 11,
        // 0 and 1.
        for (int k = 1; k < 7; ++k) runs += m[k] != m[k - 1];
        EXPECT_EQ(runs, 4);
        EXPECT_EQ(m[0], rec.encodingType == ENC_R ? '1' : '0');
        // L characters have an odd number of bar modules, G and R an even one.
        const int bars = int(std::count(m.begin(), m.end(), '1'));
        EXPECT_EQ(bars % 2, rec.encodingType == ENC_L ? 1 : 0);
        distinct.insert(m);
    }
    // With thirty different patterns, an exact pattern names one digit and one set.
    EXPECT_EQ(distinct.size(), 30u);
    EXPECT_EQ(modulesOf(middlePattern), "1010101");
    // The guard pattern is no digit, so both fields hold a value that no character record uses.
    EXPECT_EQ(middlePattern.digit, 0xFFFF);
    EXPECT_EQ(middlePattern.encodingType, 0xFFFF);
}

TEST(SymbologyTables, PositionsToEncodingTypes) {
    // type, first position, last position, set, second set
    const struct {
        // Sets are numbered 1 for L, 2 for G and 3 for R; -1 means no further set, or none at all
        // past the last digit of the type. The first EAN-13 position allows only L, as every
        // EAN-13 parity pattern starts with it.
        int type, from, to, set1, set2;
    } rows[] = {
        {EAN13, 1, 1, 1, -1}, {EAN13, 2, 6, 1, 2},   {EAN13, 7, 12, 3, -1}, {EAN8, 1, 4, 1, -1},
        {EAN8, 5, 8, 3, -1},  {EAN8, 9, 12, -1, -1}, {UPCE, 1, 6, 1, 2},    {UPCE, 7, 12, -1, -1},
    };
    for (const auto& r : rows) {
        for (int pos = r.from; pos <= r.to; ++pos) {
            // Positions count from 1 but the rows from 0.
            const auto& row = allPositionsToEncodingTypes[r.type][pos - 1];
            SCOPED_TRACE(testing::Message() << "type " << r.type << " position " << pos);
            EXPECT_EQ(row[0], pos);
            EXPECT_EQ(row[1], r.set1);
            EXPECT_EQ(row[2], r.set2);
        }
    }
}

TEST(SymbologyTables, PerTypeConstants) {
    // The columns are EAN-13, EAN-8, UPC-E and an unused fourth type that is 0 throughout.
    EXPECT_EQ(numEncodedDigits, (PerTypeTable{12, 8, 6, 0}));
    // More characters than encoded digits for two types: EAN-13 gains its first digit from the
    // parity, and UPC-E gains the number system and the check digit.
    EXPECT_EQ(numResultChars, (PerTypeTable{13, 8, 8, 0}));
    EXPECT_EQ(numFirstHalfDigits, (PerTypeTable{6, 4, 6, 0}));
    EXPECT_EQ(numStartGuardModules, (PerTypeTable{3, 3, 3, 0}));
    EXPECT_EQ(numSecondGuardModules, (PerTypeTable{5, 5, 6, 0}));
    // The last weight is 0 so that the check digit does not count in the sum it is compared with.
    EXPECT_EQ(chkWeights, (std::array<uint16_t, 13>{1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 0}));
}

TEST(SymbologyTables, FirstDigitTables) {
    const int none = -1;
    const struct {
        const char* pattern;
        // For UPC-E the table gives the check digit, not the first digit. The first letter tells
        // the number system: LLLGGG and GGGLLL both give 0, but belong to systems 1 and 0.
        int index, ean13, upcE;
    } entries[] = {
        {"LLLLLL", 1365, 0, none}, {"LLLGGG", 1386, none, 0}, {"LLGLGG", 1434, 1, 1},
        {"LLGGLG", 1446, 2, 2},    {"LLGGGL", 1449, 3, 3},    {"LGLLGG", 1626, 4, 4},
        {"LGLGLG", 1638, 7, 7},    {"LGLGGL", 1641, 8, 8},    {"LGGLLG", 1686, 5, 5},
        {"LGGLGL", 1689, 9, 9},    {"LGGGLL", 1701, 6, 6},    {"GGGLLL", 2709, none, 0},
        {"GGLGLL", 2661, none, 1}, {"GGLLGL", 2649, none, 2}, {"GGLLLG", 2646, none, 3},
        {"GLGGLL", 2469, none, 4}, {"GLLGGL", 2409, none, 5}, {"GLLLGG", 2394, none, 6},
        {"GLGLGL", 2457, none, 7}, {"GLGLLG", 2454, none, 8}, {"GLLGLG", 2406, none, 9},
    };
    initFirstDigitTables(); // constant data: the call changes nothing
    for (const auto& e : entries) {
        SCOPED_TRACE(e.pattern);
        EXPECT_EQ(parityIndexOf(e.pattern), e.index);
        // The cast to short makes the mark for an empty entry compare equal to -1.
        EXPECT_EQ(short(encTypeToFirstDigit_EAN13[e.index]), e.ean13);
        EXPECT_EQ(short(encTypeToFirstDigit_UPC_E[e.index]), e.upcE);
    }
    // The rows above check only their own indices; the totals prove that the rest of both tables
    // is empty. UPC-E has twice as many entries because each of its ten check digits has a pattern
    // for both number systems.
    int ean13Entries = 0, upcEEntries = 0;
    for (int i = 0; i < firstDigitTableSize; ++i) {
        ean13Entries += encTypeToFirstDigit_EAN13[i] != noFirstDigit;
        upcEEntries += encTypeToFirstDigit_UPC_E[i] != noFirstDigit;
    }
    EXPECT_EQ(ean13Entries, 10);
    EXPECT_EQ(upcEEntries, 20);
}
