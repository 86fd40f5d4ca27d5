/*
 * Checks the layout of a number's bars against a separately built synthetic symbol, and the list
 * of near neighbours against a brute-force search. One table of valid numbers drives both checks,
 * so a row added there widens both. Separate cases cover refused input and a misread number.
 */
#include "verify/SymbolPattern.h"
#include "verify/NearbyNumbers.h"

#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace vexo::verify;

namespace {

struct Case {
    BCTypes type;
    synth::SymbolType synthType;
    const char* number;
    int modules;
};

// The widths add up from guards and seven-module digits: EAN-13 is 3 + 42 + 5 + 42 + 3 = 95, EAN-8
// is 3 + 28 + 5 + 28 + 3 = 67, UPC-E is 3 + 42 + 6 = 51.
const Case kCases[] = {
    {BCT_EAN13, synth::SymbolType::EAN13, "4006381333931", 95},
    {BCT_EAN13, synth::SymbolType::EAN13, "9780201379624", 95},
    {BCT_UPCA, synth::SymbolType::UPCA, "036000291452", 95},
    {BCT_EAN8, synth::SymbolType::EAN8, "96385074", 67},
    {BCT_UPCE, synth::SymbolType::UPCE, "01234565", 51},
    {BCT_UPCE, synth::SymbolType::UPCE, "12345670", 51},
};

// The bars as modules, from the pattern's edges.
std::vector<uint8_t> modulesOf(const SymbolPattern& p) {
    std::vector<uint8_t> m(std::size_t(p.modules), 0);
    // Edges are taken in pairs, a bar's start and the module after its end: 0, 1, 2, 3 gives
    // modules 1, 0, 1.
    for (std::size_t k = 0; k + 1 < p.edges.size(); k += 2)
        for (int i = int(p.edges[k]); i < int(p.edges[k + 1]); ++i) m[std::size_t(i)] = 1;
    return m;
}

} // namespace

TEST(SymbolPattern, LaysOutTheBarsTheRendererDraws) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        SymbolPattern p;
        ASSERT_TRUE(symbolPattern(c.type, c.number, p));
        EXPECT_EQ(p.modules, c.modules);
        const auto symbol = synth::makeSymbol(c.synthType, c.number);
        ASSERT_TRUE(symbol);
        // The edges and the bars hold the same layout in two forms, so both must match the drawn
        // symbol.
        EXPECT_EQ(modulesOf(p), symbol->modules);
        EXPECT_EQ(p.bars, symbol->modules);
    }
}

TEST(SymbolPattern, RefusesWhatIsNotANumberOfTheType) {
    // The last row's number is valid as UPC-E, so only its type can cause the refusal.
    const std::pair<BCTypes, const char*> bad[] = {
        {BCT_EAN13, "4006381333932"}, // check digit
        {BCT_EAN13, "400638133393"},  // too short
        {BCT_UPCA, "4006381333931"},  // too long
        {BCT_EAN8, "9638507x"},       // not a digit
        {BCT_UPCE, "21234565"},       // number system 2
        {BCT_UPCE, "01234566"},       // check digit
        {BCT_NONE, "01234565"},
    };
    for (const auto& [type, number] : bad) {
        SCOPED_TRACE(number);
        SymbolPattern p;
        EXPECT_FALSE(symbolPattern(type, number, p));
        EXPECT_TRUE(p.edges.empty());
        EXPECT_EQ(p.modules, 0);
    }
}

// In UPC-A one changed digit always breaks the check sum, as the weights 1 and 3 share no factor
// with 10. For each of the 66 pairs of positions, the 9 other values of one digit each fix the
// second: 66 * 9 = 594.
TEST(NearbyNumbers, AreTheValidNumbersOneOrTwoDigitsAway) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.number);
        const std::string number = c.number;
        const std::vector<std::string> near = nearbyNumbers(c.type, number);
        const std::set<std::string> unique(near.begin(), near.end());
        // Without this, a duplicate could hide a missing neighbour in the size comparison below.
        EXPECT_EQ(unique.size(), near.size());
        // Brute force over every number one or two digits away.
        std::size_t expected = 0;
        std::string probe = number;
        const auto count = [&] { expected += isValidNumber(c.type, probe) && probe != number; };
        for (std::size_t i = 0; i < number.size(); ++i)
            for (char a = '0'; a <= '9'; ++a) {
                probe[i] = a;
                if (a != number[i]) count();
                // Starting at i + 1 visits each pair of positions once.
                for (std::size_t j = i + 1; j < number.size(); ++j) {
                    for (char b = '0'; b <= '9'; ++b) {
                        probe[j] = b;
                        // Both digits must differ, or a single change would be counted again here.
                        if (a != number[i] && b != number[j]) count();
                    }
                    probe[j] = number[j];
                }
                // Puts the digit back, so the next position starts from the original number.
                probe[i] = number[i];
            }
        EXPECT_EQ(near.size(), expected);
        for (const std::string& n : near) {
            EXPECT_TRUE(isValidNumber(c.type, n)) << n;
            int differ = 0;
            for (std::size_t i = 0; i < n.size(); ++i) differ += n[i] != number[i];
            EXPECT_TRUE(differ == 1 || differ == 2) << n;
        }
    }
    // A UPC-A number has 594 neighbours that keep its check digit.
    EXPECT_EQ(nearbyNumbers(BCT_UPCA, "036000291452").size(), 594u);
}

TEST(NearbyNumbers, OfAMisreadNumberIncludeTheRightOne) {
    // One digit wrong: the right number is among the neighbours.
    const std::vector<std::string> near = nearbyNumbers(BCT_EAN13, "4006381343931");
    // The number passed in fails its own check digit, yet still gets neighbours; a wrong length or
    // a non-digit gives none.
    EXPECT_NE(std::find(near.begin(), near.end(), "4006381333931"), near.end());
    EXPECT_TRUE(nearbyNumbers(BCT_EAN13, "400638134393").empty());
    EXPECT_TRUE(nearbyNumbers(BCT_EAN8, "9638-074").empty());
}
