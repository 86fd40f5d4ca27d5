#include "scanline/Sharpener.h"

#include "image/FloatQuad.h"
#include "image/KiroImageOps.h"

#include <algorithm>
#include <cstddef>

Sharpener::Sharpener(const BarcodeDecodeOptions& options_)
    : options(options_), sharpenKernel(makeGaussianKernel<float>(options_.sharpenKernelSize, options_.sharpenSigma)) {
    sharpenKernel.normalize();
}

namespace {

// Makes `pair` a w x h interior inside a frame of `border`, reusing the
// buffer when it is large enough. With zeroSides the frame columns beside
// the interior rows are set to zero: sharpen's horizontal pass reads them, and
// after a change of size they may hold pixels of an earlier interior. Nothing
// reads the rest of the frame (the vertical pass reads interior rows only),
// so it is left as it is.
void frameScratch(ImagePair& pair, uint32_t w, uint32_t h, uint32_t border, bool zeroSides) {
    const bool placed = pair.framed(w, h) &&
                        pair.view.data == pair.image.data + std::size_t(border) * pair.image.width + border;
    if (!placed) {
        if (pair.fits(w, h, border)) {
            pair.frame(w, h, border);
        } else {
            pair.release();
            pair.allocate(w, h, border);
        }
    }
    if (!zeroSides || pair.view.empty()) return;
    for (uint32_t y = 0; y < h; ++y) {
        float* row = pair.view.row(y);
        std::fill(row - border, row, 0.0f);
        std::fill(row + w, row + w + border, 0.0f);
    }
}

// Pixels sharpened side by side in one run.
constexpr uint32_t sharpenRunLength = 16;

// For each of the 16 pixels i of a run, the sum from +0.0 of kernel[k] times
// src[i + k * step], k ascending; the sums are kept in registers.
void sharpenRun(const float* kernel, uint32_t taps, const float* src, std::ptrdiff_t step, float* out) {
    FloatQuad q0, q1, q2, q3;
    for (uint32_t k = 0; k < taps; ++k) {
        const float c = kernel[k];
        const float* s = src + std::ptrdiff_t(k) * step;
        q0.addScaled(c, s);
        q1.addScaled(c, s + 4);
        q2.addScaled(c, s + 8);
        q3.addScaled(c, s + 12);
    }
    q0.store(out);
    q1.store(out + 4);
    q2.store(out + 8);
    q3.store(out + 12);
}

// The same sum for one pixel.
float sharpenPixel(const float* kernel, uint32_t taps, const float* src, std::ptrdiff_t step) {
    float acc = 0.0f;
    for (uint32_t k = 0; k < taps; ++k) acc += kernel[k] * src[std::ptrdiff_t(k) * step];
    return acc;
}

} // namespace

void Sharpener::sharpen(const KiroImageView<float>& image) {
    const uint32_t w = image.width;
    const uint32_t h = image.height;
    const uint32_t half = options.sharpenKernelHalf;
    const uint32_t K = sharpenKernel.size;
    if (w == 0 || h == 0 || K != 2 * half + 1) return;

    frameScratch(sharpenScratchA, w, h, half, true);
    frameScratch(sharpenScratchB, w, h, half, false);
    const KiroImageView<float>& a = sharpenScratchA.view;
    const KiroImageView<float>& b = sharpenScratchB.view;
    if (a.empty() || b.empty()) return;
    const float* kernel = sharpenKernel.data;
    copyView<float>(image, a);

    // Both passes give every pixel the sum from +0.0 of kernel[k] times the
    // pixel at offset k - half, k ascending, with zeros beyond the edges. The
    // loops run over a run of pixels outside and k inside, the run's sums kept
    // side by side, so each pixel keeps that order.
    //
    // Horizontal pass: reads into the zero columns of a's frame.
    for (uint32_t y = 0; y < h; ++y) {
        const float* src = a.row(y) - half;
        float* dst = b.row(y);
        uint32_t x = 0;
        for (; x + sharpenRunLength <= w; x += sharpenRunLength) sharpenRun(kernel, K, src + x, 1, dst + x);
        for (; x < w; ++x) dst[x] = sharpenPixel(kernel, K, src + x, 1);
    }

    // Vertical pass: only the rows that exist. A row beyond the edge would add
    // kernel[k] * 0.0, a zero (the kernel is finite), and adding a zero
    // changes no sum that starts at +0.0: such a sum is never -0.0, as x + y
    // is -0.0 only when both are -0.0. Each blurred pixel p' turns its pixel p
    // into p + p - p' at once.
    const std::ptrdiff_t stride = b.stride;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t first = y < half ? half - y : 0;
        const uint32_t end = std::min<uint32_t>(K, half + h - y);
        const float* src = b.row(y + first - half);
        float* p = image.row(y);
        float blurred[sharpenRunLength];
        uint32_t x = 0;
        for (; x + sharpenRunLength <= w; x += sharpenRunLength) {
            sharpenRun(kernel + first, end - first, src + x, stride, blurred);
            for (uint32_t i = 0; i < sharpenRunLength; ++i) p[x + i] = p[x + i] + p[x + i] - blurred[i];
        }
        for (; x < w; ++x) {
            const float blurredPixel = sharpenPixel(kernel + first, end - first, src + x, stride);
            p[x] = p[x] + p[x] - blurredPixel;
        }
    }
}

void Sharpener::reserve(uint32_t w, uint32_t h) {
    const uint32_t half = options.sharpenKernelHalf;
    for (ImagePair* p : {&sharpenScratchA, &sharpenScratchB}) {
        if (p->fits(w, h, half)) continue;
        p->release();
        p->allocate(w, h, half);
    }
}
