// The batched and cached forms of toolkit routines against their plain forms,
// bit for bit, on random inputs; and the partial loads and stores of Float4.

#include "image/Float4.h"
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

// The plain resampler: each output the sum of its taps in groups of six (the
// first six, each further six summed on their own, then the rest), clamped,
// one output at a time through the intermediate image.
std::vector<float> plainLanczos(const std::vector<float>& in, uint32_t inW, uint32_t inH, uint32_t outW,
                                uint32_t outH, float sx, float sy, bool antialias) {
    LanczosTaps tx, ty;
    EXPECT_TRUE(makeLanczosTaps(inW, outW, sx, antialias, tx));
    EXPECT_TRUE(makeLanczosTaps(inH, outH, sy, antialias, ty));
    auto filter = [](const LanczosTaps& t, uint32_t j, auto at) {
        const float* w = &t.weight[std::size_t(j) * t.count];
        const uint32_t* idx = &t.index[std::size_t(j) * t.count];
        float acc = 0.0f;
        uint32_t k = 0;
        for (; k < 6; ++k) acc += w[k] * at(idx[k]);
        for (; k + 6 <= t.count; k += 6) {
            float group = w[k] * at(idx[k]);
            for (uint32_t g = 1; g < 6; ++g) group += w[k + g] * at(idx[k + g]);
            acc += group;
        }
        for (; k < t.count; ++k) acc += w[k] * at(idx[k]);
        return acc > 255.0f ? 255.0f : (acc < 0.0f ? 0.0f : acc);
    };
    std::vector<float> mid(std::size_t(outW) * inH), out(std::size_t(outW) * outH);
    for (uint32_t y = 0; y < inH; ++y)
        for (uint32_t x = 0; x < outW; ++x)
            mid[std::size_t(y) * outW + x] =
                filter(tx, x, [&](uint32_t i) { return in[std::size_t(y) * inW + i]; });
    for (uint32_t y = 0; y < outH; ++y)
        for (uint32_t x = 0; x < outW; ++x)
            out[std::size_t(y) * outW + x] =
                filter(ty, y, [&](uint32_t i) { return mid[std::size_t(i) * outW + x]; });
    return out;
}

// Rows handled four at a time and columns sixteen at a time, with the rows
// and columns left over, give the plain sums bit for bit; the source rows
// have a stride above their width, and values beyond [0, 255] are clamped.
TEST(LanczosResize, EqualsPlainSumsBitForBit) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-40.0f, 300.0f);
    const struct {
        uint32_t inW, inH;
        float sx, sy;
        bool antialias;
    } cases[] = {
        {640, 21, 0.359375f, 1.0f, true}, {640, 21, 0.359375f, 1.0f, false}, {480, 7, 0.4791667f, 1.0f, true},
        {33, 4, 1.0f, 1.0f, true},        {17, 5, 2.5f, 0.6f, true},         {1, 1, 3.0f, 2.0f, true},
        {230, 9, 0.5f, 0.34f, true},      {31, 3, 0.25f, 0.5f, false},       {100, 8, 0.9f, 0.125f, true}};
    for (const auto& c : cases) {
        const uint32_t stride = c.inW + 5;
        std::vector<float> padded(std::size_t(stride) * c.inH), dense(std::size_t(c.inW) * c.inH);
        for (uint32_t y = 0; y < c.inH; ++y)
            for (uint32_t x = 0; x < c.inW; ++x)
                dense[std::size_t(y) * c.inW + x] = padded[std::size_t(y) * stride + x] = value(rng);
        const uint32_t outW = uint32_t(std::ceil(float(c.inW) * c.sx));
        const uint32_t outH = uint32_t(std::ceil(float(c.inH) * c.sy));
        std::vector<float> out(std::size_t(outW) * outH);
        ASSERT_TRUE(resizeImageKiroLanczos<float>(KiroImageView<float>(c.inW, c.inH, stride, padded.data()),
                                                  KiroImageView<float>(outW, outH, outW, out.data()), c.sx,
                                                  c.sy, c.antialias));
        const std::vector<float> expected =
            plainLanczos(dense, c.inW, c.inH, outW, outH, c.sx, c.sy, c.antialias);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(bits(out[i]), bits(expected[i])) << c.inW << " x " << c.inH << " sample " << i;
    }
}

// The tap table written plainly: one tap at a time, the kernel through
// sin(pi t) = u (3 - 4 u^2) with u = sin(pi t / 3), weights summed in order
// and divided by their sum.
LanczosTaps plainTaps(uint32_t inSize, uint32_t outSize, float scale, bool antialias) {
    float support = 6.0f, s = 1.0f;
    if (scale < 1.0f && antialias) {
        support = 6.0f / scale;
        s = scale;
    }
    LanczosTaps taps;
    const uint32_t nx = uint32_t(std::ceil(support)), half = nx / 2;
    const float off = (-1.0f / scale + 1.0f) * 0.5f;
    taps.count = nx;
    for (uint32_t j = 0; j < outSize; ++j) {
        const float P = float(j + 1) / scale + off;
        const float frac = P - float(std::trunc(P));
        std::vector<float> w(nx);
        float sum = 0.0f;
        for (uint32_t k = 0; k < nx; ++k) {
            const float t = s * ((float(half) + frac - 1.0f) - float(k));
            if (t < 3.0f) {
                const float u = std::sin(t * 3.1415927f / 3.0f);
                const float num = ((u * -4.0f * u) + 3.0f) * u * u + 1e-16f;
                const float den = (t * 9.869605f * t) / 3.0f + 1e-16f;
                w[k] = s * (num / den);
            }
            sum += w[k];
        }
        for (uint32_t k = 0; k < nx; ++k) {
            taps.weight.push_back(w[k] / sum);
            const float pos = P + float(int64_t(k) - int64_t(half));
            taps.index.push_back(pos > 0.0f ? std::min(uint32_t(pos), inSize - 1) : 0);
        }
    }
    return taps;
}

// Growing and shrinking, with and without the stretched kernel, on the sizes
// the decoder meets (the band and the row sets of each type) and odd ones.
TEST(LanczosTaps, EqualPlainTapsBitForBit) {
    const struct {
        uint32_t in, out;
    } sizes[] = {{640, 230}, {640, 231}, {230, 190}, {117, 190}, {229, 102}, {150, 134}, {5, 5},
                 {1, 3},     {3, 1},     {7, 7},     {190, 189}, {1000, 37}, {33, 270}};
    for (const auto& size : sizes)
        for (bool antialias : {true, false}) {
            const float scale = float(size.out) / float(size.in);
            LanczosTaps taps;
            ASSERT_TRUE(makeLanczosTaps(size.in, size.out, scale, antialias, taps));
            const LanczosTaps expected = plainTaps(size.in, size.out, scale, antialias);
            ASSERT_EQ(taps.count, expected.count);
            ASSERT_EQ(taps.index, expected.index) << size.in << " -> " << size.out;
            ASSERT_EQ(taps.weight.size(), expected.weight.size());
            for (std::size_t i = 0; i < taps.weight.size(); ++i)
                ASSERT_EQ(bits(taps.weight[i]), bits(expected.weight[i]))
                    << size.in << " -> " << size.out << " antialias " << antialias << " tap " << i;
        }
}

// scale0to1 of a view written plainly: the running extremes pixel by pixel,
// then every pixel mapped.
std::vector<float> plainScale0to1(const std::vector<float>& in) {
    float minimum = 3.40282347e+38f, maximum = 1.17549435e-38f;
    for (float p : in) {
        if (!(p > minimum)) minimum = p;
        if (!(p < maximum)) maximum = p;
    }
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = (in[i] - minimum) / (maximum - minimum);
    return out;
}

// Random views and the inputs where the order of the pixels decides the
// extremes: zeros of both signs as the minimum, a NaN (replaced by any later
// pixel, kept when last) and infinities. Widths off the groups of four and a
// stride above the width; in place and into another view alike.
TEST(Scale0to1, EqualsRunningExtremesBitForBit) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> value(-2.0f, 3.0f);
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* name;
        uint32_t w, h;
        std::vector<std::pair<std::size_t, float>> set; // pixels given a value
    } cases[] = {
        {"random", 230, 5, {}},
        {"odd width", 37, 3, {}},
        {"zero minimum, minus last", 9, 2, {{1, 0.0f}, {4, -0.0f}}},
        {"zero minimum, plus last", 9, 2, {{1, -0.0f}, {4, 0.0f}}},
        {"NaN inside", 12, 2, {{7, nan}}},
        {"NaN last", 12, 2, {{23, nan}}},
        {"NaN before the last pixel", 9, 1, {{7, nan}}},
        {"infinities", 16, 1, {{3, inf}, {9, -inf}}},
        {"one pixel", 1, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> dense(std::size_t(c.w) * c.h);
        for (float& v : dense) v = std::fabs(value(rng)) + (c.set.empty() ? -1.0f : 0.5f);
        for (const auto& [i, v] : c.set) dense[i] = v;
        const std::vector<float> expected = plainScale0to1(dense);

        const uint32_t stride = c.w + 3;
        std::vector<float> padded(std::size_t(stride) * c.h, -9.0f), out(padded.size(), -9.0f);
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x)
                padded[std::size_t(y) * stride + x] = dense[std::size_t(y) * c.w + x];
        const KiroImageView<float> source(c.w, c.h, stride, padded.data());
        scale0to1<float>(source, KiroImageView<float>(c.w, c.h, stride, out.data()));
        scale0to1<float>(source, source);
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                const uint32_t e = bits(expected[std::size_t(y) * c.w + x]);
                ASSERT_EQ(bits(out[std::size_t(y) * stride + x]), e) << "pixel " << x << ", " << y;
                ASSERT_EQ(bits(padded[std::size_t(y) * stride + x]), e)
                    << "in place, pixel " << x << ", " << y;
            }
    }
}

// The loads and stores of a row's last few entries, which the template fit
// uses at the end of each row of its weight matrix: a vector of exactly n
// floats lets the address sanitizer see a read past it, and the sentinels
// show a write past n.
TEST(Float4, PartialLoadAndStoreTouchOnlyTheirEntries) {
    for (unsigned n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        std::vector<float> source(n);
        for (unsigned k = 0; k < n; ++k) source[k] = 1.5f + float(k);
        float lanes[4];
        Float4::load_first(source.data(), n).store(lanes);
        for (unsigned k = 0; k < 4; ++k) EXPECT_EQ(lanes[k], k < n ? source[k] : 0.0f);

        float target[5] = {-1, -1, -1, -1, -1};
        Float4::splat(7.0f).store_first(target, n);
        for (unsigned k = 0; k < 5; ++k) EXPECT_EQ(target[k], k < n ? 7.0f : -1.0f);
    }
}

} // namespace
