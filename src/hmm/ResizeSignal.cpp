/*
 * Resamples a row to four times its width by the method the parameters select, and multiplies the
 * limits by the same factor so that they stay aligned with the new samples.
 */
#include "hmm/ResizeSignal.h"

#include "image/LanczosResize.h"

#include <cmath>

namespace {

constexpr float scale = 4.0f;

void ensureWidth(KiroImage<float>& out, uint32_t width) {
    if (out.width == width && out.height == 1 && (out.hasBuffer() || width == 0)) return;
    // A borrowed buffer is never replaced, so callers must check the width again before writing.
    if (!out.ownsData) return;
    out = KiroImage<float>(width, 1);
}

// Linear interpolation at positions 0, 1/4, 2/4, ... reached by a running sum;
// past the last source sample the last value repeats.
void resizeLinear(const KiroImageView<float>& signal, KiroImage<float>& out) {
    const uint32_t n = signal.width;
    const uint32_t m = uint32_t(std::floor(float(n) * scale));
    ensureWidth(out, m);
    if (out.width != m || (m > 0 && !out.hasBuffer())) return;
    const float* s = signal.data;
    const float step = float(1.0 / double(scale));
    float p = 0.0f;
    // Three source samples give 12 outputs. Output 5 lies at p = 1.25 and mixes 0.75 * s[1] + 0.25
    // * s[2]; from output 8 on, s[2] repeats because there is no right neighbour.
    for (uint32_t x = 0; x < m; ++x) {
        uint32_t i = uint32_t(std::floor(p));
        if (i >= n) i = n - 1;
        const float f = p - float(i);
        out.data[x] = i + 1 >= n ? s[i] : s[i] * (1.0f - f) + f * s[i + 1];
        // A quarter is exact in binary, so the running sum does not drift at ordinary signal
        // widths.
        p += step;
    }
}

void resizeLanczos(const HMMBarcodeParameters& params, const KiroImageView<float>& signal,
                   KiroImage<float>& out) {
    const uint32_t m = uint32_t(std::ceil(float(signal.width) * scale));
    ensureWidth(out, m);
    if (out.width != m || m == 0) return;
    resizeImageKiroLanczos<float>(KiroImageViewConst<float>(signal.width, 1, signal.stride, signal.data),
                                  KiroImageView<float>(out), scale, 1.0f, params.resize_antialias);
}

} // namespace

std::pair<float, float> resize_1d_signal(const HMMBarcodeParameters& params,
                                         const KiroImageView<float>& signal, float left, float right,
                                         KiroImage<float>& out) {
    if (params.resize_method == 3)
        resizeLanczos(params, signal, out);
    else
        resizeLinear(signal, out);
    return {left * scale, right * scale};
}
