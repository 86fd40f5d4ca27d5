#include "scanline/Sharpener.h"

#include <gtest/gtest.h>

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

// The unsharp mask written plainly: every tap of both passes, with zeros
// beyond the edges, each sum from +0.0 with k ascending.
std::vector<float> referenceSharpen(const std::vector<float>& in, uint32_t w, uint32_t h,
                                    const KiroKernel<float>& kernel) {
    const int K = int(kernel.size);
    const int half = K / 2;
    std::vector<float> horizontal(in.size()), blurred(in.size()), out(in.size());
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) {
            float acc = 0.0f;
            for (int k = 0; k < K; ++k) {
                const int xx = x + k - half;
                const float v = xx >= 0 && xx < int(w) ? in[std::size_t(y) * w + xx] : 0.0f;
                acc += kernel.data[k] * v;
            }
            horizontal[std::size_t(y) * w + x] = acc;
        }
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) {
            float acc = 0.0f;
            for (int k = 0; k < K; ++k) {
                const int yy = y + k - half;
                const float v = yy >= 0 && yy < int(h) ? horizontal[std::size_t(yy) * w + x] : 0.0f;
                acc += kernel.data[k] * v;
            }
            blurred[std::size_t(y) * w + x] = acc;
        }
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i] + in[i] - blurred[i];
    return out;
}

// One sharpener sharpens images whose sizes change from call to call (so its
// scratch images are reframed, reused and reallocated); every pixel must
// match the plain form to the bit.
TEST(Sharpen, MatchesPlainUnsharpMaskBitForBit) {
    const BarcodeDecodeOptions options(0, 0.0f);
    Sharpener d(options);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const struct {
        uint32_t w, h;
    } sizes[] = {{230, 5}, {230, 5}, {231, 5}, {40, 3}, {230, 5}, {17, 40}, {1, 1}, {300, 7}, {230, 5}};
    for (const auto& size : sizes) {
        std::vector<float> pixels(std::size_t(size.w) * size.h);
        for (float& p : pixels) p = value(rng);
        // Exact zeros and a negative zero exercise the signs of zero.
        pixels[0] = 0.0f;
        pixels[pixels.size() / 2] = -0.0f;
        const std::vector<float> expected = referenceSharpen(pixels, size.w, size.h, d.kernel());

        std::vector<float> image = pixels;
        d.sharpen(KiroImageView<float>(size.w, size.h, size.w, image.data()));
        for (std::size_t i = 0; i < image.size(); ++i)
            ASSERT_EQ(bits(image[i]), bits(expected[i])) << size.w << " x " << size.h << " pixel " << i;
    }
}

} // namespace
