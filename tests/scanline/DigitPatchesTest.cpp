/*
 * Checks the reference patterns that image strips are matched against, first one at a time and
 * then as the full set a RowMatcher builds. A pattern is given its encoding by assign, after which
 * generateEncodedPatch draws and blurs it in patchImage and leaves the normalised cut-out in
 * patch. The helpers look at that result from two sides: moments confirms the normalisation, and
 * unnormalisedRow takes it back so that grey levels can be compared with known ones. The last test
 * also covers the allowed encodings per position and the sharpening kernel.
 */
#include "scanline/BarcodeDecoder.h"
#include "scanline/RowMatcher.h"
#include "scanline/Sharpener.h"
#include "scanline/BarcodeEncodingsAndPatches.h"
#include "symbology/SymbologyTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Mean and sum of squares of a view.
void moments(const KiroImageView<float>& v, double& mean, double& squares) {
    // The second result is the plain sum of squares, not divided by the pixel count, because a
    // normalised patch has a sum of 1. Summing in double keeps rounding well below the tolerances.
    double sum = 0, ss = 0;
    for (uint32_t y = 0; y < v.height; ++y)
        for (uint32_t x = 0; x < v.width; ++x) sum += v(x, y);
    mean = sum / (v.width * v.height);
    for (uint32_t y = 0; y < v.height; ++y)
        for (uint32_t x = 0; x < v.width; ++x) ss += double(v(x, y)) * v(x, y);
    squares = ss;
}

// The profile before normalisation: the markers were 0 and 1, so the
// normalisation is undone from them.
std::vector<float> unnormalisedRow(const KiroImageView<float>& patch, uint32_t y) {
    // Normalising shifts and scales all pixels alike, so two pixels of known value are enough to
    // invert it. The outer columns come back as exactly 0 and 1; the two markers must differ.
    const float dark = patch(0, y);
    const float light = patch(patch.width - 1, y);
    std::vector<float> row;
    for (uint32_t x = 0; x < patch.width; ++x) row.push_back((patch(x, y) - dark) / (light - dark));
    return row;
}

// 7, 14 and 5 are the digit kernel size, digit width and patch height of profile 0.
BarcodeEncodingsAndPatches<float> renderDefault(int encoding) {
    BarcodeEncodingsAndPatches<float> p;
    p.assign(allEncodings[encoding]);
    p.generateEncodedPatch(7, 1.0f, 14, 2, 5);
    return p;
}

TEST(DigitPatches, LCodeOfZeroHasTheBlurredProfile) {
    const BarcodeEncodingsAndPatches<float> p = renderDefault(encodingIndex(0, ENC_L));
    EXPECT_EQ(p.patchImage.width, 30u);
    EXPECT_EQ(p.patchImage.height, 17u);
    ASSERT_EQ(p.patch.width, 16u);
    ASSERT_EQ(p.patch.height, 5u);
    // The code is 0001101 with light as 1 and two pixels per module, between the markers 0 and 1.
    // The first module reaches only 0.6995 at its outer pixel because the flank beside it is dark,
    // and the single light module near the end peaks at 0.6455 between two bars.
    const std::vector<float> expected = {0,      0.6995, 0.9416, 0.9956, 0.9956, 0.9416, 0.6995, 0.3005,
                                         0.0629, 0.0629, 0.296,  0.6411, 0.6455, 0.3545, 0.3589, 1};
    // Bars run vertically, so every row must show the same profile.
    for (uint32_t y = 0; y < 5; ++y) {
        const std::vector<float> row = unnormalisedRow(p.patch, y);
        for (std::size_t x = 0; x < expected.size(); ++x) EXPECT_NEAR(row[x], expected[x], 1e-4) << x;
    }
    double mean, squares;
    moments(p.patch, mean, squares);
    EXPECT_NEAR(mean, 0.0, 1e-6);
    EXPECT_NEAR(squares, 1.0, 1e-5);
}

TEST(DigitPatches, RCodeFlanksAreLightLeftDarkRightButMarkersStay) {
    const BarcodeEncodingsAndPatches<float> p = renderDefault(encodingIndex(0, ENC_R)); // 1110010
    const KiroImageView<float> all(p.patchImage.width, p.patchImage.height, p.patchImage.width,
                                   p.patchImage.data);
    EXPECT_EQ(all(0, 0), 1.0f);               // drawn left flank, untouched by the blur
    EXPECT_EQ(all(all.width - 1, 0), 0.0f);   // drawn right flank
    EXPECT_LT(p.patch(0, 2), p.patch(15, 2)); // dark marker left, light marker right
    EXPECT_LT(p.patch(0, 2), p.patch(1, 2));  // the first module is a bar, but still above the marker
}

TEST(DigitPatches, CentrePatternAndRepeatedRendering) {
    BarcodeEncodingsAndPatches<float> centre;
    centre.assign(middlePattern);
    centre.generateEncodedPatch(9, 1.4f, 14, 2, 5);
    // Two more kernel taps than a digit's 7 add 4 to both sides of the drawing: 30 x 17 becomes 34
    // x 21.
    EXPECT_EQ(centre.patchImage.width, 34u);
    EXPECT_EQ(centre.patchImage.height, 21u);
    // The centre guard stands for no digit.
    EXPECT_EQ(centre.digit, 0xFFFF);

    BarcodeEncodingsAndPatches<float> p = renderDefault(encodingIndex(7, ENC_G));
    const std::vector<float> first = unnormalisedRow(p.patch, 2);
    // Rendering again into the same object must replace the old drawing; any remainder of it would
    // change the row, which is compared exactly.
    p.generateEncodedPatch(7, 1.0f, 14, 2, 5);
    EXPECT_EQ(unnormalisedRow(p.patch, 2), first);
}

TEST(BarcodeDecoderConstruction, PatchesListsAndKernel) {
    const BarcodeDecodeOptions options(0, 0.0f);
    const RowMatcher rows(options);
    const DigitPatterns& d = rows.patterns();
    for (const auto& p : d.digitPatches) {
        EXPECT_EQ(p.patchImage.width, 30u);
        EXPECT_EQ(p.patchImage.height, 17u);
        ASSERT_EQ(p.patch.width, 16u);
        ASSERT_EQ(p.patch.height, 5u);
        double mean, squares;
        moments(p.patch, mean, squares);
        EXPECT_NEAR(mean, 0.0, 1e-6);
        EXPECT_NEAR(squares, 1.0, 1e-5);
    }
    EXPECT_EQ(d.digitPatches[encodingIndex(3, ENC_G)].digit, 3);
    EXPECT_EQ(d.digitPatches[encodingIndex(3, ENC_G)].encodingType, ENC_G);

    EXPECT_EQ(d.middlePatch.patchImage.width, 34u);
    EXPECT_EQ(d.middlePatch.patchImage.height, 21u);
    // The centre patch has just its 14 columns, without the two marker columns that make a digit
    // patch 16 wide.
    EXPECT_EQ(d.middlePatch.patch.width, 14u);
    EXPECT_EQ(d.middlePatch.patch.height, 5u);
    double mean, squares;
    moments(d.middlePatch.patch, mean, squares);
    EXPECT_NEAR(mean, 0.0, 1e-6);
    EXPECT_NEAR(squares, 1.0, 1e-5);

    auto allowed = [&](BCDTypes t, int position) {
        return d.positionEncodings[t][position - 1].allowedEncodings;
    };
    // Indices go digit by digit with three sets each, L, G and R, so digit 3 in G is 3 * 3 + 1 =
    // 10. Position 1 allows L alone, position 2 allows L and G, and the right half, from position
    // 7, allows R alone.
    EXPECT_EQ(allowed(EAN13, 1), (std::vector<uint16_t>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
    EXPECT_EQ(allowed(EAN13, 2).size(), 20u);
    EXPECT_EQ(allowed(EAN13, 2)[1], 1);
    EXPECT_EQ(allowed(EAN13, 7), (std::vector<uint16_t>{2, 5, 8, 11, 14, 17, 20, 23, 26, 29}));
    EXPECT_EQ(allowed(EAN8, 4), allowed(EAN13, 1));
    EXPECT_EQ(allowed(EAN8, 5), allowed(EAN13, 7));
    // Entries past a type's last digit exist and keep their position number, but allow no
    // encoding.
    EXPECT_TRUE(allowed(EAN8, 9).empty());
    EXPECT_EQ(allowed(UPCE, 6), allowed(EAN13, 2));
    EXPECT_TRUE(allowed(UPCE, 7).empty());
    EXPECT_EQ(d.positionEncodings[UPCE][6].position, 7);

    const Sharpener sharpener(options);
    const KiroKernel<float>& kernel = sharpener.kernel();
    ASSERT_EQ(kernel.size, 31u);
    float sum = 0;
    for (uint32_t k = 0; k < 31; ++k) sum += kernel.data[k];
    // With weights that sum to 1, sharpening leaves an even grey at its level.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    // One list per encoded digit of EAN-13, the longest type.
    EXPECT_EQ(rows.candidates().size(), 12u);
    EXPECT_TRUE(BarcodeDecoder<float>(0).ready);
}

} // namespace
