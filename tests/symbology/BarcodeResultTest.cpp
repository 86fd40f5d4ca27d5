/*
 * Checks that a BarcodeResult has the array lengths of its type and the same starting values after
 * construction and after reset().
 */
#include "symbology/BarcodeResult.h"

#include <gtest/gtest.h>

namespace {

// Digits start at -1 because 0 is a real digit. Comparing whole vectors checks length and content
// together, so a reset that emptied the arrays would fail.
void expectShape(const BarcodeResult& r, std::size_t n) {
    EXPECT_EQ(r.digits, std::vector<short>(n, -1));
    EXPECT_EQ(r.digitScores, std::vector<float>(n, 0.0f));
    EXPECT_EQ(r.shifts, std::vector<short>(n, 0));
    EXPECT_EQ(r.secondShifts, std::vector<short>(n, 0));
    EXPECT_EQ(r.encodings, std::vector<short>(n, 0));
    EXPECT_EQ(r.encodingTypes, std::vector<short>(n, 0));
    EXPECT_EQ(r.firstDigit, -1);
    EXPECT_EQ(r.checkDigit, -1);
    for (float f : {r.score, r.lowestDigitScore, r.leftOffset, r.rightOffset, r.scoreSum, r.minDigitScore,
                    r.reserved, r.shiftSpread, r.secondShiftSpread})
        EXPECT_EQ(f, 0.0f);
}

} // namespace

TEST(BarcodeResult, ConstructionAndResetKeepTheTypeLength) {
    const struct {
        BCDTypes type;
        std::size_t n;
    } cases[] = {{EAN13, 12}, {EAN8, 8}, {UPCE, 6}, {BCD_NONE, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        BarcodeResult r(c.type);
        EXPECT_EQ(r.type, c.type);
        expectShape(r, c.n);

        // Each checked field gets a value unlike its starting one, so a field that reset() skips
        // shows up below. The type is left alone, since reset() must keep it.
        for (std::size_t i = 0; i < c.n; ++i) {
            r.digits[i] = 7;
            r.digitScores[i] = 0.9f;
            r.shifts[i] = r.secondShifts[i] = r.encodings[i] = r.encodingTypes[i] = 2;
        }
        r.firstDigit = r.checkDigit = 3;
        r.score = r.lowestDigitScore = r.leftOffset = r.rightOffset = r.scoreSum = r.minDigitScore =
            r.reserved = r.shiftSpread = r.secondShiftSpread = 1.5f;
        r.reset();
        EXPECT_EQ(r.type, c.type);
        expectShape(r, c.n);
    }
}
