/*
 * Turns a number into the bars of its symbol, as a row of modules and as the rising positions
 * where bars begin and end. symbolPattern runs isValidNumber first, and the layout functions rely
 * on it: they index digits and tables without checks of their own. Modules are appended straight
 * to the pattern's bars, and the edges are then read off that row.
 */
#include "verify/SymbolPattern.h"

#include "edge/Parity.h"
#include "symbology/NumberCheck.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <array>

namespace vexo::verify {

namespace {

constexpr std::array<uint8_t, 3> kGuard = {1, 0, 1};
constexpr std::array<uint8_t, 5> kMiddle = {0, 1, 0, 1, 0};
constexpr std::array<uint8_t, 6> kUpceEnd = {0, 1, 0, 1, 0, 1};

bool allDigits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::size_t numberLength(BCTypes type) {
    switch (type) {
    case BCT_EAN13:
        return 13;
    case BCT_UPCA:
        return 12;
    case BCT_EAN8:
    case BCT_UPCE:
        return 8;
    }
    return 0;
}

namespace {

// Lays modules out one after another, 1 for a bar, into a pattern's own
// storage (a pattern refilled keeps its capacity).
struct ModuleRun {
    std::vector<uint8_t>& modules;
    template <typename Range>
    void put(const Range& r) {
        modules.insert(modules.end(), std::begin(r), std::end(r));
    }
    void putDigit(char digit, EncodingSet set) { put(allEncodings[encodingIndex(digit - '0', set)].modules); }
};

// EAN-13 (a UPC-A number is one with a leading 0) and EAN-8: guard, left
// characters, middle guard, right characters, guard.
void layOutEan(const std::string& digits, std::size_t left, unsigned leftSets, ModuleRun& run) {
    // The first of 13 digits gets no modules; it shows only in the sets chosen for the left six.
    // So 13 digits split as 1 to 6 and 7 to 12, 12 digits as 0 to 5 and 6 to 11, and 8 digits as 0
    // to 3 and 4 to 7.
    const std::size_t first = digits.size() == 13 ? 1 : 0;
    run.put(kGuard);
    for (std::size_t i = 0; i < left; ++i) {
        // The leftmost digit takes the highest bit: with six digits, i = 0 reads bit 5.
        const bool even = (leftSets >> (left - 1 - i)) & 1u;
        run.putDigit(digits[first + i], even ? ENC_G : ENC_L);
    }
    run.put(kMiddle);
    for (std::size_t i = first + left; i < digits.size(); ++i) run.putDigit(digits[i], ENC_R);
    run.put(kGuard);
}

// Only the six middle digits are drawn. The number system and the check digit are carried by the
// choice of sets.
void layOutUpce(const std::string& number, ModuleRun& run) {
    const int check = number[7] - '0';
    // Number system 1 swaps the two sets at each place: 111000 becomes 000111.
    const unsigned sets = number[0] == '0' ? edge::kUpceSets[check] : (~edge::kUpceSets[check] & 0x3fu);
    run.put(kGuard);
    for (int i = 0; i < 6; ++i) {
        const bool even = (sets >> (5 - i)) & 1u;
        run.putDigit(number[1 + i], even ? ENC_G : ENC_L);
    }
    run.put(kUpceEnd);
}

} // namespace

BCTypes readingType(int32_t bcType, const std::string& number) {
    if (bcType == BCT_UPCE || bcType == BCT_EAN8) return BCTypes(bcType);
    return number.size() == 12 ? BCT_UPCA : BCT_EAN13;
}

bool isValidNumber(BCTypes type, const std::string& number) {
    if (number.size() != numberLength(type) || !allDigits(number)) return false;
    // A UPC-E check digit belongs to the 12-digit number it abbreviates, so that number is
    // expanded before the check.
    if (type != BCT_UPCE) return checkDigitHolds(number.c_str(), int(number.size()));
    if (number[0] != '0' && number[0] != '1') return false;
    char upca[12];
    expandUpce(number.c_str(), upca);
    return checkDigitHolds(upca, 12);
}

bool symbolPattern(BCTypes type, const std::string& number, SymbolPattern& out) {
    // Cleared before the validity check, so a refused number leaves no bars of an earlier one.
    out.edges.clear();
    out.bars.clear();
    out.modules = 0;
    if (!isValidNumber(type, number)) return false;
    ModuleRun run{out.bars};
    if (type == BCT_UPCE)
        layOutUpce(number, run);
    else if (type == BCT_EAN8)
        layOutEan(number, 4, 0, run);
    else
        layOutEan(number, 6, type == BCT_EAN13 ? edge::kFirstDigitSets[number[0] - '0'] : 0u, run);
    const std::vector<uint8_t>& m = run.modules;
    for (std::size_t i = 0; i < m.size(); ++i) {
        // A light module is assumed before the first, so the guard 1, 0, 1 gives edges at 0, 1 and
        // 2.
        const uint8_t before = i > 0 ? m[i - 1] : 0;
        if (m[i] != before) out.edges.push_back(float(i));
    }
    // The loop sees no change after the last module; this closes the final bar and keeps the edges
    // in pairs.
    if (!m.empty() && m.back()) out.edges.push_back(float(m.size()));
    out.modules = int(m.size());
    return true;
}

} // namespace vexo::verify
