#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "image/LanczosResize.h"

namespace {

struct Image {
    uint32_t width, height;
    std::vector<float> pixels;
    Image(uint32_t w, uint32_t h, float value = 0.0f)
        : width(w), height(h), pixels(std::size_t(w) * h, value) {}
    KiroImageView<float> view() { return KiroImageView<float>(width, height, width, pixels.data()); }
};

std::vector<uint32_t> tapIndices(const LanczosTaps& taps, uint32_t sample) {
    return std::vector<uint32_t>(taps.index.begin() + sample * taps.count,
                                 taps.index.begin() + (sample + 1) * taps.count);
}

std::vector<float> tapWeights(const LanczosTaps& taps, uint32_t sample) {
    return std::vector<float>(taps.weight.begin() + sample * taps.count,
                              taps.weight.begin() + (sample + 1) * taps.count);
}

// The sum of one output sample in the order that fixes its float value:
// taps 0 to 5, then each further group of six summed on its own, then the
// rest one by one; clamped to [0, 255].
float groupedSum(const std::vector<float>& w, const std::vector<float>& v) {
    float acc = 0;
    std::size_t k = 0;
    for (; k < 6; ++k) acc += w[k] * v[k];
    for (; k + 6 <= w.size(); k += 6) {
        float group = 0;
        for (std::size_t g = 0; g < 6; ++g) group += w[k + g] * v[k + g];
        acc += group;
    }
    for (; k < w.size(); ++k) acc += w[k] * v[k];
    return acc > 255 ? 255 : acc < 0 ? 0 : acc;
}

} // namespace

TEST(LanczosTaps, PositionsAndWeights) {
    LanczosTaps taps;

    // Scale 1: weight 1.0000001 on the own pixel, about 5e-8 either side.
    ASSERT_TRUE(makeLanczosTaps(8, 8, 1.0f, true, taps));
    ASSERT_EQ(taps.count, 6u);
    EXPECT_EQ(tapIndices(taps, 4), (std::vector<uint32_t>{2, 3, 4, 5, 6, 7}));
    const std::vector<float> unit = tapWeights(taps, 4);
    EXPECT_EQ(unit[2], 1.0000001f);
    for (uint32_t k : {0u, 1u, 3u, 4u, 5u}) EXPECT_LT(std::fabs(unit[k]), 1e-7f) << k;

    // Upscaling by 2: output 0 is centred on -0.25 and replicates the left edge.
    ASSERT_TRUE(makeLanczosTaps(8, 16, 2.0f, true, taps));
    EXPECT_EQ(taps.count, 6u);
    EXPECT_EQ(tapIndices(taps, 0), (std::vector<uint32_t>{0, 0, 0, 0, 1, 2}));
    EXPECT_EQ(tapIndices(taps, 15), (std::vector<uint32_t>{5, 6, 7, 7, 7, 7}));

    // Shrinking by 2 with antialias: 12 stretched, symmetric taps; output 3
    // is centred on 6.5 and reads source columns 1 to 12.
    ASSERT_TRUE(makeLanczosTaps(32, 16, 0.5f, true, taps));
    ASSERT_EQ(taps.count, 12u);
    EXPECT_EQ(tapIndices(taps, 3), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const std::vector<float> wide = tapWeights(taps, 3);
    for (uint32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(wide[k], wide[11 - k]) << k;

    // Without antialias: six taps of the unstretched kernel.
    ASSERT_TRUE(makeLanczosTaps(32, 16, 0.5f, false, taps));
    EXPECT_EQ(taps.count, 6u);
    EXPECT_EQ(tapIndices(taps, 3), (std::vector<uint32_t>{4, 5, 6, 7, 8, 9}));

    // Only the upper bound of the kernel is tested: shrinking 10 to 7 puts the
    // last of the nine taps of output 0 at t = -3.35, and it keeps its weight.
    ASSERT_TRUE(makeLanczosTaps(10, 7, 0.7f, true, taps));
    ASSERT_EQ(taps.count, 9u);
    EXPECT_NE(tapWeights(taps, 0)[8], 0.0f);
}

TEST(ResizeImageKiroLanczos, SumsTapsInGroupsOfSixAndClamps) {
    // 48 columns shrunk by 4 with antialias: 24 taps per output column. One
    // row stays one row (scale 1, six taps on row 0).
    Image source(48, 1);
    for (uint32_t x = 0; x < 48; ++x)
        source.pixels[x] = float((x * 37) % 23) * 11.3f + (x % 5 ? 0.0f : 200.0f);
    Image dest(12, 1, -1.0f);
    ASSERT_TRUE(resizeImageKiroLanczos<float>(source.view(), dest.view(), 0.25f, 1.0f, true));

    LanczosTaps tx, ty;
    ASSERT_TRUE(makeLanczosTaps(48, 12, 0.25f, true, tx));
    ASSERT_TRUE(makeLanczosTaps(1, 1, 1.0f, true, ty));
    ASSERT_EQ(tx.count, 24u);
    for (uint32_t j = 0; j < 12; ++j) {
        std::vector<float> v;
        for (uint32_t i : tapIndices(tx, j)) v.push_back(source.pixels[i]);
        const float horizontal = groupedSum(tapWeights(tx, j), v);
        const float expected = groupedSum(tapWeights(ty, 0), std::vector<float>(6, horizontal));
        EXPECT_EQ(dest.pixels[j], expected) << j;
    }
}

TEST(ResizeImageKiroLanczos, EqualSizesKeepTheImageWithinRounding) {
    Image source(6, 5);
    for (uint32_t i = 0; i < 30; ++i) source.pixels[i] = float(i * 7 % 31) * 8.0f;
    source.pixels[7] = 300.0f;
    source.pixels[8] = -20.0f;
    Image dest(6, 5, -1.0f);
    ASSERT_TRUE(resizeImageKiroLanczos<float>(source.view(), dest.view(), 1.0f, 1.0f, true));
    for (uint32_t i = 0; i < 30; ++i) {
        const float expected = std::min(255.0f, std::max(0.0f, source.pixels[i]));
        EXPECT_NEAR(dest.pixels[i], expected, 1e-4f) << i;
        EXPECT_LE(dest.pixels[i], 255.0f);
        EXPECT_GE(dest.pixels[i], 0.0f);
    }
}

TEST(ResizeImageKiroLanczos, SizeDrivenScales) {
    // 10 to 7: scale 0.7, ceil(10 x 0.7) = 7.
    Image ten(10, 10, 50.0f);
    Image seven(7, 7, -1.0f);
    EXPECT_TRUE(resizeImageKiroLanczos<float>(ten.view(), seven.view(), true));
    EXPECT_NEAR(seven.pixels[24], 50.0f, 1e-3f);

    // 7 to 57: 57 / 7 makes ceil(7 x 8.142857) = 58, so the scale-driven form
    // refuses it and the size-driven form lowers the scale to 56.99 / 7.
    Image small(7, 7, 80.0f);
    Image large(57, 57, -1.0f);
    EXPECT_FALSE(resizeImageKiroLanczos<float>(small.view(), large.view(), 57.0f / 7.0f, 57.0f / 7.0f, true));
    EXPECT_EQ(large.pixels[0], -1.0f);
    EXPECT_TRUE(resizeImageKiroLanczos<float>(small.view(), large.view(), true));
    EXPECT_TRUE(
        resizeImageKiroLanczos<float>(small.view(), large.view(), 56.99f / 7.0f, 56.99f / 7.0f, true));
    EXPECT_NEAR(large.pixels[57 * 57 - 1], 80.0f, 1e-3f);

    // Widths and heights are fitted separately.
    Image wide(57, 10, -1.0f);
    EXPECT_TRUE(resizeImageKiroLanczos<float>(small.view(), wide.view(), false));
}

TEST(ResizeImageKiroLanczos, RefusedCallsLeaveTheDestinationUntouched) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Image source(10, 4, 10.0f);
    const struct {
        const char* name;
        uint32_t sourceWidth, sourceHeight, destWidth, destHeight;
        float scaleX, scaleY;
        bool nullSource;
    } cases[] = {
        {"width one too large", 10, 4, 21, 8, 2.0f, 2.0f, false},
        {"width one too small", 10, 4, 19, 8, 2.0f, 2.0f, false},
        {"height off", 10, 4, 20, 9, 2.0f, 2.0f, false},
        {"zero source width", 0, 4, 0, 8, 2.0f, 2.0f, false},
        {"zero source height", 10, 0, 20, 0, 2.0f, 2.0f, false},
        {"zero scale", 10, 4, 1, 8, 0.0f, 2.0f, false},
        {"negative scale", 10, 4, 1, 8, -2.0f, 2.0f, false},
        {"infinite scale", 10, 4, 1, 8, inf, 2.0f, false},
        {"NaN scale", 10, 4, 1, 8, 2.0f, nan, false},
        {"scale with an infinite reciprocal", 10, 4, 1, 8, 1e-39f, 2.0f, false},
        {"scale asking for absurdly many taps", 10, 4, 1, 8, 1e-7f, 2.0f, false},
        {"null source pixels", 10, 4, 20, 8, 2.0f, 2.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KiroImageViewConst<float> view(c.sourceWidth, c.sourceHeight, 10,
                                             c.nullSource ? nullptr : source.pixels.data());
        Image dest(c.destWidth, c.destHeight, -1.0f);
        EXPECT_FALSE(resizeImageKiroLanczos<float>(view, dest.view(), c.scaleX, c.scaleY, true));
        EXPECT_EQ(dest.pixels, std::vector<float>(dest.pixels.size(), -1.0f));
    }

    // The size-driven form refuses empty views before dividing by their size.
    Image empty(0, 0);
    Image dest(5, 5, -1.0f);
    EXPECT_FALSE(resizeImageKiroLanczos<float>(empty.view(), dest.view(), true));
    EXPECT_FALSE(resizeImageKiroLanczos<float>(source.view(), empty.view(), true));
    EXPECT_EQ(dest.pixels, std::vector<float>(25, -1.0f));
}

// One workspace through a run of different sizes (shrinking with the widened
// kernel, growing, then small again over larger leftover tables) gives the
// very bits of the forms without one, and a repeated size reuses its storage.
TEST(ResizeImageKiroLanczos, WorkspaceFormsAreBitIdentical) {
    struct Case {
        uint32_t sw, sh, dw, dh;
        bool antialias;
    };
    const Case cases[] = {
        {230, 5, 190, 5, true}, {640, 9, 231, 5, true}, {17, 3, 57, 7, false},
        {640, 9, 231, 5, true}, {10, 2, 7, 2, true},    {95, 5, 95, 5, true},
    };
    LanczosWorkspace workspace;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        Image source(c.sw, c.sh);
        for (std::size_t i = 0; i < source.pixels.size(); ++i)
            source.pixels[i] = float((i * 7919) % 300) - 20.0f; // beyond [0, 255] on both sides
        for (bool sizeDriven : {true, false}) {
            Image expected(c.dw, c.dh, -1.0f), actual(c.dw, c.dh, -2.0f);
            const float sx = float(c.dw) / float(c.sw) - (sizeDriven ? 0.0f : 1e-4f);
            const float sy = float(c.dh) / float(c.sh) - (sizeDriven ? 0.0f : 1e-4f);
            if (sizeDriven) {
                ASSERT_TRUE(resizeImageKiroLanczos<float>(source.view(), expected.view(), c.antialias));
                ASSERT_TRUE(
                    resizeImageKiroLanczos<float>(source.view(), actual.view(), c.antialias, workspace));
            } else {
                ASSERT_TRUE(
                    resizeImageKiroLanczos<float>(source.view(), expected.view(), sx, sy, c.antialias));
                ASSERT_TRUE(resizeImageKiroLanczos<float>(source.view(), actual.view(), sx, sy, c.antialias,
                                                          workspace));
            }
            EXPECT_EQ(std::memcmp(expected.pixels.data(), actual.pixels.data(), expected.pixels.size() * 4),
                      0);
        }
        const float* before = workspace.intermediate.data();
        const uint32_t* taps = workspace.horizontal.index.data();
        Image again(c.dw, c.dh);
        ASSERT_TRUE(resizeImageKiroLanczos<float>(source.view(), again.view(), c.antialias, workspace));
        EXPECT_EQ(workspace.intermediate.data(), before);
        EXPECT_EQ(workspace.horizontal.index.data(), taps);
    }
}
