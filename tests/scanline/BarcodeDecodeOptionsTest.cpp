/*
 * Pins down the values that BarcodeDecodeOptions derives from its two constructor arguments, a
 * profile number and a digit blur sigma. Profile 0 is checked field by field, a table then covers
 * profiles 0 to 5, and the last two tests cover the sigma override and profile numbers from 6 up.
 * The comparisons are exact, floats included, so a changed constant or a float computation that
 * rounds differently fails here.
 */
#include "scanline/BarcodeDecodeOptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Copies the representation with memcpy, because reading a float through a uint32_t pointer breaks
// the aliasing rules. Comparing bits pins a computed fraction to its last rounding step.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

TEST(BarcodeDecodeOptions, ProfileZeroGivesItsColumnAndDerivedSizes) {
    const BarcodeDecodeOptions o(0, 0.0f);
    EXPECT_EQ(o.moduleWidth, 2);
    EXPECT_EQ(o.patchHeight, 5);
    EXPECT_EQ(o.patchHalfHeight, 2);
    // Seven modules per digit at 2 pixels each give 14.
    EXPECT_EQ(o.digitWidth, 14);
    EXPECT_EQ(o.digitBlurKernelSize, 7);
    EXPECT_EQ(o.middleBlurKernelSize, 9);
    EXPECT_EQ(o.bandWidth, 230);
    EXPECT_EQ(o.bandHeight, 5);
    EXPECT_EQ(o.bandHalfHeight, 2);
    EXPECT_EQ(o.sharpenKernelSize, 31);
    EXPECT_EQ(o.sharpenKernelHalf, 15);
    EXPECT_EQ(o.sharpenKernelEven, 30);
    // The entries are 95, 67 and 51 modules at 2 pixels each, the widths of EAN-13, EAN-8 and
    // UPC-E.
    EXPECT_EQ(o.symbolWidth, (std::array<uint16_t, 3>{190, 134, 102}));
    EXPECT_EQ(o.minSymbolWidth, (std::array<uint16_t, 3>{105, 70, 56}));
    EXPECT_EQ(bits(o.quietZoneFraction[0]), 0x3D92EBF7u);
    EXPECT_EQ(bits(o.quietZoneFraction[1]), 0x3DDE9BD3u);
    EXPECT_EQ(bits(o.quietZoneFraction[2]), 0x3E175FB9u);
    EXPECT_EQ(o.validThreshold, (std::array<float, 3>{10.35f, 6.5f, 5.0f}));
    EXPECT_EQ(o.maxEncodingCount, 15);
    EXPECT_EQ(o.minEncodingCount, 0);
    EXPECT_EQ(o.flatTypes, (std::vector<BCDTypes>{EAN13, UPCE, EAN8}));
    EXPECT_EQ(o.curvedTypes, (std::vector<BCDTypes>{EAN13}));
    EXPECT_EQ(o.curvatureAngles[EAN13], (std::vector<float>{0, 55, 72, 90}));
    // Types that are not in curvedTypes still have a list, holding just the flat angle 0.
    EXPECT_EQ(o.curvatureAngles[EAN8], (std::vector<float>{0}));
    EXPECT_EQ(o.curvatureAngles[UPCE], (std::vector<float>{0}));
}

struct ProfileCase {
    unsigned char profile;
    uint16_t patchHeight, bandHeight, digitKernel, middleKernel, bandWidth;
    // The first three are the EAN13 entries of per-type arrays; edgeSearchFraction is one value
    // for the whole profile.
    float validEan13, curvedReduction, promisingEan13, edgeSearchFraction;
};

TEST(BarcodeDecodeOptions, EachProfileSetsItsValues) {
    // In these columns profile 4 repeats profile 0, and profile 5 repeats profile 3.
    const ProfileCase cases[] = {
        {0, 5, 5, 7, 9, 230, 10.35f, 0.1f, 0.6f, 0.42f},  {1, 5, 5, 7, 9, 400, 10.35f, 0.1f, 0.6f, 0.45f},
        {2, 5, 5, 7, 9, 420, 10.35f, 0.24f, 1.6f, 0.42f}, {3, 3, 3, 5, 5, 310, 10.55f, 0.1f, 0.6f, 0.3f},
        {4, 5, 5, 7, 9, 230, 10.35f, 0.1f, 0.6f, 0.42f},  {5, 3, 3, 5, 5, 310, 10.55f, 0.1f, 0.6f, 0.3f},
    };
    for (const ProfileCase& c : cases) {
        // Without the cast the unsigned char would print as a control character instead of a
        // number.
        SCOPED_TRACE(int(c.profile));
        const BarcodeDecodeOptions o(c.profile, 0.0f);
        EXPECT_EQ(o.patchHeight, c.patchHeight);
        EXPECT_EQ(o.bandHeight, c.bandHeight);
        EXPECT_EQ(o.digitBlurKernelSize, c.digitKernel);
        EXPECT_EQ(o.middleBlurKernelSize, c.middleKernel);
        EXPECT_EQ(o.bandWidth, c.bandWidth);
        EXPECT_EQ(o.validThreshold[EAN13], c.validEan13);
        EXPECT_EQ(o.curvedThresholdReduction[EAN13], c.curvedReduction);
        EXPECT_EQ(o.promisingMargin[EAN13], c.promisingEan13);
        EXPECT_EQ(o.edgeSearchFraction, c.edgeSearchFraction);
    }
    const BarcodeDecodeOptions p1(1, 0.0f);
    EXPECT_EQ(p1.minSymbolWidth, (std::array<uint16_t, 3>{120, 80, 65}));
    EXPECT_EQ(p1.minQuietZone, 4);
    const BarcodeDecodeOptions p2(2, 0.0f);
    EXPECT_EQ(bits(p2.quietZoneFraction[1]), 0x3DC8590Bu);
    EXPECT_EQ(bits(p2.quietZoneFraction[2]), 0x3DDBEFF8u);
    EXPECT_EQ(p2.edgeDarkLevel, 1.0f);
    EXPECT_EQ(p2.promisingMargin, (std::array<float, 3>{1.6f, 1.0f, 0.2f}));
}

TEST(BarcodeDecodeOptions, DigitBlurOverrideAppliesOnlyWhenPositive) {
    for (unsigned char profile = 0; profile < 6; ++profile) {
        const BarcodeDecodeOptions o(profile, 2.0f);
        EXPECT_EQ(o.digitBlurSigma, 2.0f);
        // 13 taps are the centre plus three sigmas, 6 pixels, on either side.
        EXPECT_EQ(o.digitBlurKernelSize, 13);
    }
    // Zero and negative both leave the profile's own sigma in place, which is why the other tests
    // pass 0.0f.
    EXPECT_EQ(BarcodeDecodeOptions(3, 0.0f).digitBlurSigma, 0.95f);
    EXPECT_EQ(BarcodeDecodeOptions(3, -1.0f).digitBlurSigma, 0.95f);
}

TEST(BarcodeDecodeOptions, UnknownProfileFallsBackToProfileZero) {
    const BarcodeDecodeOptions zero(0, 0.0f);
    // 6 is the first number past the table and 255 the largest an unsigned char holds.
    for (unsigned char profile : {6, 17, 255}) {
        const BarcodeDecodeOptions o(profile, 0.0f);
        EXPECT_EQ(o.bandWidth, zero.bandWidth);
        EXPECT_EQ(o.minSymbolWidth, zero.minSymbolWidth);
        EXPECT_EQ(o.quietZoneFraction, zero.quietZoneFraction);
        EXPECT_EQ(o.validThreshold, zero.validThreshold);
        EXPECT_EQ(o.promisingMargin, zero.promisingMargin);
        EXPECT_EQ(o.digitMaxGap, zero.digitMaxGap);
        EXPECT_EQ(o.maxEncodingCount, zero.maxEncodingCount);
    }
}

} // namespace
