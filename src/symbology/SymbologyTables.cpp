/*
 * Builds both parity tables at compile time from readable L/G patterns: parityIndex() turns a
 * pattern into its slot, makeFirstDigitTable() fills the listed slots, and the static_asserts test
 * samples before the tables are exported.
 */
#include "symbology/SymbologyTables.h"

#include <cstddef>

namespace {

// Must number patterns exactly as the decoder side does in IsValidEncoding.cpp. The array of 7 is
// six letters and the terminating null.
constexpr int parityIndex(const char (&pattern)[7]) {
    int index = 0;
    for (int i = 0; i < 6; ++i) index = index * 4 + (pattern[i] == 'L' ? ENC_L : ENC_G);
    return index;
}

struct ParityEntry {
    const char pattern[7];
    uint16_t digit;
};

// The parity patterns of the EAN/UPC standard.
constexpr ParityEntry ean13FirstDigits[] = {
    {"LLLLLL", 0}, {"LLGLGG", 1}, {"LLGGLG", 2}, {"LLGGGL", 3}, {"LGLLGG", 4},
    {"LGGLLG", 5}, {"LGGGLL", 6}, {"LGLGLG", 7}, {"LGLGGL", 8}, {"LGGLGL", 9},
};

// Each number system 0 pattern is the number system 1 pattern of the same digit with L and G
// exchanged, so no two rows share a slot.
constexpr ParityEntry upcECheckDigits[] = {
    // number system 1
    {"LLLGGG", 0},
    {"LLGLGG", 1},
    {"LLGGLG", 2},
    {"LLGGGL", 3},
    {"LGLLGG", 4},
    {"LGGLLG", 5},
    {"LGGGLL", 6},
    {"LGLGLG", 7},
    {"LGLGGL", 8},
    {"LGGLGL", 9},
    // number system 0
    {"GGGLLL", 0},
    {"GGLGLL", 1},
    {"GGLLGL", 2},
    {"GGLLLG", 3},
    {"GLGGLL", 4},
    {"GLLGGL", 5},
    {"GLLLGG", 6},
    {"GLGLGL", 7},
    {"GLGLLG", 8},
    {"GLLGLG", 9},
};

template <std::size_t N>
constexpr FirstDigitTable makeFirstDigitTable(const ParityEntry (&entries)[N]) {
    FirstDigitTable table{};
    // Zero is a real digit, so unlisted slots must be marked before the patterns are entered.
    for (auto& entry : table) entry = noFirstDigit;
    for (const ParityEntry& e : entries) table[parityIndex(e.pattern)] = e.digit;
    return table;
}

constexpr FirstDigitTable ean13Table = makeFirstDigitTable(ean13FirstDigits);
constexpr FirstDigitTable upcETable = makeFirstDigitTable(upcECheckDigits);

static_assert(parityIndex("LLLLLL") == 1365 && ean13Table[1365] == 0, "EAN-13 parity table");
static_assert(parityIndex("LGLLGG") == 1626 && ean13Table[1626] == 4, "EAN-13 parity table");
static_assert(parityIndex("GLLGLG") == 2406 && upcETable[2406] == 9, "UPC-E parity table");
// 1386 is LLLGGG, a pattern of UPC-E alone, as 1365 is of EAN-13.
static_assert(upcETable[1365] == noFirstDigit && ean13Table[1386] == noFirstDigit, "parity tables");

} // namespace

const FirstDigitTable encTypeToFirstDigit_EAN13 = ean13Table;
const FirstDigitTable encTypeToFirstDigit_UPC_E = upcETable;

void initFirstDigitTables() {}
