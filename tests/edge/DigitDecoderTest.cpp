#include "edge/DigitDecoder.h"

#include <gtest/gtest.h>

namespace {

using vexo::edge::CharSet;
using vexo::edge::DigitTolerance;
using vexo::edge::elementWidths;
using vexo::edge::patternFits;
using vexo::edge::readDigit;

// The five edges of a character whose bars are `spread` modules wider (each
// edge of a bar moves out by half of it), `module` samples a module.
std::array<double, 5> edgesOf(const std::array<uint8_t, 4>& widths, bool barFirst, double spread,
                              double module) {
    std::array<double, 5> e{};
    double x = 100.0;
    for (int i = 0; i < 5; ++i) {
        const bool opensBar = (i % 2 == 0) == barFirst;
        e[i] = x + (opensBar ? -0.5 : 0.5) * spread * module;
        if (i < 4) x += widths[i] * module;
    }
    return e;
}

// Every digit of every set, with ink spread both ways: the similar-edge
// distances do not move, the twins are told apart by the bars.
TEST(DigitDecoder, ReadsEveryDigitOfEverySetWithSpread) {
    for (CharSet set : {CharSet::L, CharSet::G, CharSet::R}) {
        const bool barFirst = set == CharSet::R;
        for (int digit = 0; digit < 10; ++digit) {
            for (double spread : {-0.35, 0.0, 0.35}) {
                auto widths = elementWidths(digit, set);
                const auto e = edgesOf(widths, barFirst, spread, 2.7);
                const auto read = readDigit(e.data(), barFirst, spread, DigitTolerance{});
                EXPECT_EQ(read.digit, digit) << "set " << int(set) << " spread " << spread;
                EXPECT_EQ(read.set, set);
                EXPECT_NEAR(read.module, 2.7, 1e-9);
                // With the spread unknown (taken as 0) the twins still part
                // at this spread.
                EXPECT_EQ(readDigit(e.data(), barFirst, 0.0, DigitTolerance{}).digit, digit);
            }
        }
    }
}

TEST(DigitDecoder, RejectsWhatFitsNoCharacter) {
    const DigitTolerance tolerance;
    // Similar-edge distances half a module off.
    const double off[5] = {0.0, 2.0, 4.5, 7.0, 14.0};
    EXPECT_LT(readDigit(off, false, 0.0, tolerance).digit, 0);
    // A G pattern where only R may be.
    auto g = edgesOf(elementWidths(3, CharSet::G), true, 0.0, 2.0);
    EXPECT_LT(readDigit(g.data(), true, 0.0, tolerance).digit, 0);
    // A 1/7 twin whose bars sit in the middle between the two.
    const double middle[5] = {0.0, 2.0, 3.5, 6.0, 7.0};
    EXPECT_LT(readDigit(middle, false, 0.0, tolerance).digit, 0);
    // No width, or edges out of order.
    const double flat[5] = {5.0, 5.0, 5.0, 5.0, 5.0};
    EXPECT_LT(readDigit(flat, false, 0.0, tolerance).digit, 0);
    const double backwards[5] = {9.0, 7.0, 5.0, 3.0, 1.0};
    EXPECT_LT(readDigit(backwards, true, 0.0, tolerance).digit, 0);
}

TEST(DigitDecoder, GuardPatterns) {
    const uint8_t guard[] = {1, 1, 1};
    const double good[] = {10.0, 12.4, 14.0, 16.4}; // bars 0.4 modules wider, 2 samples a module
    EXPECT_TRUE(patternFits(good, guard, 3, 2.0, 0.38));
    const double wide[] = {10.0, 12.0, 16.0, 18.0};
    EXPECT_FALSE(patternFits(wide, guard, 3, 2.0, 0.38));
    EXPECT_FALSE(patternFits(good, guard, 3, 0.0, 0.38));
}

} // namespace
