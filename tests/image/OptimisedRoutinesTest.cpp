// The batched and cached forms of toolkit routines against their plain forms,
// bit for bit, on random inputs.

#include "image/KiroImageOps.h"
#include "image/LanczosResize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

TEST(DotProductViews, EqualsOneSumPerPatchBitForBit) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    const uint32_t w = 9, h = 6;
    std::vector<float> strip(w * h);
    for (float& v : strip) v = value(rng);
    const KiroImageView<float> a(w, h, w, strip.data());

    // Patches wider than the strip (a row stride above its width) are read
    // over the strip's extent only.
    const uint32_t stride = w + 3;
    std::vector<std::vector<float>> storage(11, std::vector<float>(stride * h));
    std::vector<KiroImageView<float>> patches;
    for (auto& p : storage) {
        for (float& v : p) v = value(rng);
        patches.emplace_back(w, h, stride, p.data());
    }
    std::vector<const KiroImageView<float>*> pointers;
    for (const auto& p : patches) pointers.push_back(&p);

    for (std::size_t count = 0; count <= pointers.size(); ++count) {
        std::vector<float> scores(count + 1, -7.0f);
        dotProductViews<float>(a, pointers.data(), count, scores.data());
        for (std::size_t i = 0; i < count; ++i) {
            float expected = 0.0f;
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) expected += strip[y * w + x] * storage[i][y * stride + x];
            EXPECT_EQ(bits(scores[i]), bits(expected)) << count << " patches, patch " << i;
        }
        EXPECT_EQ(scores[count], -7.0f); // nothing written past count
    }
}

// A workspace kept across calls of changing sizes, scales and antialias
// settings gives what a fresh workspace gives.
TEST(LanczosWorkspace, ReusedTapsGiveTheFreshResult) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    LanczosWorkspace kept;
    const struct {
        uint32_t inW, inH;
        float sx, sy;
        bool antialias;
    } cases[] = {{640, 20, 0.359375f, 0.25f, true},  {640, 20, 0.359375f, 0.25f, true},
                 {640, 20, 0.359375f, 0.25f, false}, {600, 20, 0.359375f, 0.25f, true},
                 {230, 5, 1.5f, 1.0f, true},         {230, 5, 1.5f, 2.0f, true},
                 {640, 20, 0.359375f, 0.25f, true},  {7, 3, 0.5f, 0.5f, true}};
    for (const auto& c : cases) {
        std::vector<float> in(std::size_t(c.inW) * c.inH);
        for (float& v : in) v = value(rng);
        const uint32_t outW = uint32_t(std::ceil(float(c.inW) * c.sx));
        const uint32_t outH = uint32_t(std::ceil(float(c.inH) * c.sy));
        std::vector<float> reused(std::size_t(outW) * outH), fresh(reused.size());
        const KiroImageView<float> source(c.inW, c.inH, c.inW, in.data());
        ASSERT_TRUE(resizeImageKiroLanczos<float>(
            source, KiroImageView<float>(outW, outH, outW, reused.data()), c.sx, c.sy, c.antialias, kept));
        ASSERT_TRUE(resizeImageKiroLanczos<float>(
            source, KiroImageView<float>(outW, outH, outW, fresh.data()), c.sx, c.sy, c.antialias));
        for (std::size_t i = 0; i < fresh.size(); ++i)
            ASSERT_EQ(bits(reused[i]), bits(fresh[i])) << c.inW << " x " << c.inH << " sample " << i;
    }
}

} // namespace
