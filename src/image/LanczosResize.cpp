#include "image/LanczosResize.h"

#include "image/FloatQuad.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Taps beyond this many per output sample are refused. A 65535-pixel source
// shrunk to one pixel needs about 400 000; only a scale far smaller than the
// sizes call for asks for more.
constexpr float maxTaps = 1048576.0f;

// The output size ceil(inSize * scale), or 0 when it is not a positive count
// that fits in 32 bits.
uint32_t outputSize(uint32_t inSize, float scale) {
    const float out = std::ceil(float(inSize) * scale);
    if (!(out >= 1.0f) || !(out < 4294967296.0f)) return 0;
    return uint32_t(out);
}

// Finite, positive, and not so small that its reciprocal (the filter centre's
// step) overflows.
bool isUsableScale(float scale) {
    return std::isfinite(scale) && scale > 0.0f && std::isfinite(1.0f / scale);
}

// Lanczos-3 through sin(pi t) = u (3 - 4 u^2) with u = sin(pi t / 3); the two
// 1e-16 terms make L(0) = 1. u is the sine of lanczos3SineArgument(t).
float lanczos3SineArgument(float t) {
    return t * 3.1415927f / 3.0f;
}

float lanczos3(float t, float u) {
    const float numerator = ((u * -4.0f * u) + 3.0f) * u * u + 1e-16f;
    const float denominator = (t * 9.869605f * t) / 3.0f + 1e-16f;
    return numerator / denominator;
}

// Replaces each of the n values v[k] by f(v[k], k). Four values at a time,
// addressed from one pointer in straight lines, which compilers turn into
// vector arithmetic (each lane computed as it would be alone); then the rest
// one by one.
template <typename F>
void forEachTap(float* v, uint32_t n, F f) {
    uint32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        float* q = v + k;
        const int i = int(k);
        const float v0 = f(q[0], i), v1 = f(q[1], i + 1), v2 = f(q[2], i + 2), v3 = f(q[3], i + 3);
        q[0] = v0;
        q[1] = v1;
        q[2] = v2;
        q[3] = v3;
    }
    for (; k < n; ++k) v[k] = f(v[k], int(k));
}

// v clamped to [0, 255]; a NaN stays a NaN.
float clampSample(float v) {
    if (v > 255.0f) return 255.0f;
    if (v < 0.0f) return 0.0f;
    return v;
}

// The weighted sums of n taps for L outputs at once, lane l reading tap k
// through at(k, l), each in groups of six: taps 0 to 5 left to right, then
// each further complete group summed on its own and added, then the remaining
// taps one at a time. Clamped to [0, 255]. The lanes are independent sums, so
// they run side by side while each keeps that order.
template <uint32_t L, typename At>
void filterTaps(const float* w, uint32_t n, At at, float* out) {
    float acc[L] = {};
    for (uint32_t k = 0; k < 6; ++k)
        for (uint32_t l = 0; l < L; ++l) acc[l] += w[k] * at(k, l);
    uint32_t k = 6;
    for (; k + 6 <= n; k += 6) {
        float group[L];
        for (uint32_t l = 0; l < L; ++l) group[l] = w[k] * at(k, l);
        for (uint32_t g = 1; g < 6; ++g)
            for (uint32_t l = 0; l < L; ++l) group[l] += w[k + g] * at(k + g, l);
        for (uint32_t l = 0; l < L; ++l) acc[l] += group[l];
    }
    for (; k < n; ++k)
        for (uint32_t l = 0; l < L; ++l) acc[l] += w[k] * at(k, l);
    for (uint32_t l = 0; l < L; ++l) out[l] = clampSample(acc[l]);
}

// filterTaps for output j of four rows at once, with its four sums in
// registers of their own.
template <typename T>
void filterTaps4Rows(const float* w, const uint32_t* idx, uint32_t n, const T* const rows[4],
                     float* const out[4], uint32_t j) {
    const T* r0 = rows[0];
    const T* r1 = rows[1];
    const T* r2 = rows[2];
    const T* r3 = rows[3];
    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    uint32_t k = 0;
    for (; k < 6; ++k) {
        const uint32_t i = idx[k];
        a0 += w[k] * float(r0[i]);
        a1 += w[k] * float(r1[i]);
        a2 += w[k] * float(r2[i]);
        a3 += w[k] * float(r3[i]);
    }
    for (; k + 6 <= n; k += 6) {
        uint32_t i = idx[k];
        float g0 = w[k] * float(r0[i]);
        float g1 = w[k] * float(r1[i]);
        float g2 = w[k] * float(r2[i]);
        float g3 = w[k] * float(r3[i]);
        for (uint32_t g = 1; g < 6; ++g) {
            i = idx[k + g];
            g0 += w[k + g] * float(r0[i]);
            g1 += w[k + g] * float(r1[i]);
            g2 += w[k + g] * float(r2[i]);
            g3 += w[k + g] * float(r3[i]);
        }
        a0 += g0;
        a1 += g1;
        a2 += g2;
        a3 += g3;
    }
    for (; k < n; ++k) {
        const uint32_t i = idx[k];
        a0 += w[k] * float(r0[i]);
        a1 += w[k] * float(r1[i]);
        a2 += w[k] * float(r2[i]);
        a3 += w[k] * float(r3[i]);
    }
    out[0][j] = clampSample(a0);
    out[1][j] = clampSample(a1);
    out[2][j] = clampSample(a2);
    out[3][j] = clampSample(a3);
}

// filterTaps for the 16 neighbouring columns of the vertical pass that start
// at `from` (one pointer into row 0 of the intermediate image, rows `stride`
// apart): tap k reads row idx[k]. The sums stay in registers.
void filterColumns16(const float* w, const uint32_t* idx, uint32_t n, const float* from, std::size_t stride,
                     float* out) {
    FloatQuad a0, a1, a2, a3;
    auto addTap = [&](FloatQuad& q0, FloatQuad& q1, FloatQuad& q2, FloatQuad& q3, uint32_t k) {
        const float* s = from + std::size_t(idx[k]) * stride;
        q0.addScaled(w[k], s);
        q1.addScaled(w[k], s + 4);
        q2.addScaled(w[k], s + 8);
        q3.addScaled(w[k], s + 12);
    };
    uint32_t k = 0;
    for (; k < 6; ++k) addTap(a0, a1, a2, a3, k);
    for (; k + 6 <= n; k += 6) {
        const float* s = from + std::size_t(idx[k]) * stride;
        FloatQuad g0 = FloatQuad::scaled(w[k], s), g1 = FloatQuad::scaled(w[k], s + 4),
                  g2 = FloatQuad::scaled(w[k], s + 8), g3 = FloatQuad::scaled(w[k], s + 12);
        for (uint32_t g = 1; g < 6; ++g) addTap(g0, g1, g2, g3, k + g);
        a0.add(g0);
        a1.add(g1);
        a2.add(g2);
        a3.add(g3);
    }
    for (; k < n; ++k) addTap(a0, a1, a2, a3, k);
    float sums[16];
    a0.store(sums);
    a1.store(sums + 4);
    a2.store(sums + 8);
    a3.store(sums + 12);
    for (uint32_t c = 0; c < 16; ++c) out[c] = clampSample(sums[c]);
}

// The taps for (inSize, outSize, scale, antialias) in taps, rebuilt only when
// key says they were built for something else. The taps depend on nothing
// else, so a reused table is the table a rebuild would make.
bool ensureLanczosTaps(uint32_t inSize, uint32_t outSize, float scale, bool antialias, LanczosTaps& taps,
                       LanczosTapsKey& key) {
    if (key.built && key.inSize == inSize && key.outSize == outSize && key.scale == scale &&
        key.antialias == antialias)
        return true;
    // The key says "nothing built" until the new table is whole: a build
    // that throws leaves a table that no later call takes for a good one.
    key.built = false;
    if (!makeLanczosTaps(inSize, outSize, scale, antialias, taps)) return false;
    key.built = true;
    key.inSize = inSize;
    key.outSize = outSize;
    key.scale = scale;
    key.antialias = antialias;
    return true;
}

} // namespace

bool makeLanczosTaps(uint32_t inSize, uint32_t outSize, float scale, bool antialias, LanczosTaps& taps) {
    float support = 6.0f;
    float s = 1.0f;
    if (scale < 1.0f && antialias) {
        support = 6.0f / scale;
        s = scale;
    }
    const float tapCount = std::ceil(support);
    if (!(tapCount <= maxTaps) || inSize == 0) return false;
    const uint32_t nx = uint32_t(tapCount);
    const uint32_t half = nx / 2;
    const uint32_t last = inSize - 1;
    const float off = (-1.0f / scale + 1.0f) * 0.5f;

    // The count changes only once both tables hold that many taps a sample.
    taps.index.resize(std::size_t(outSize) * nx); // every element is written below
    taps.weight.resize(std::size_t(outSize) * nx);
    taps.count = nx;
    for (uint32_t j = 0; j < outSize; ++j) {
        const float P = float(j + 1) / scale + off;
        const float frac = P - float(std::trunc(P));
        float* w = &taps.weight[std::size_t(j) * nx];
        uint32_t* idx = &taps.index[std::size_t(j) * nx];
        // Tap kk lies at t = tapPosition(kk) in the kernel's units. (kk is
        // below maxTaps, so its conversion through int is exact.)
        auto tapPosition = [&](int kk) { return s * ((float(half) + frac - 1.0f) - float(kk)); };

        // Only the upper bound of the kernel is tested: when shrinking with
        // the stretched kernel the leftmost taps reach t < -3 and keep their
        // weight. t never grows with kk (a difference and a product with a
        // positive s, each rounded, keep the order of their operands), so
        // the taps at t >= 3, weight 0, are the first `first`.
        uint32_t first = 0;
        while (first < nx && !(tapPosition(int(first)) < 3.0f)) ++first;
        std::fill(w, w + first, 0.0f);

        // The other weights in four passes. Passes of plain arithmetic go four
        // taps at a time (see forEachTap), and the sine calls run on their
        // own, so that the arithmetic is not broken up by the calls.
        const int f = int(first);
        float* v = w + first;
        const uint32_t m = nx - first;
        forEachTap(v, m, [&](float, int k) { return lanczos3SineArgument(tapPosition(f + k)); });
        for (uint32_t k = 0; k < m; ++k) v[k] = std::sin(v[k]);
        forEachTap(v, m, [&](float u, int k) { return s * lanczos3(tapPosition(f + k), u); });
        float sum = 0.0f;
        for (uint32_t kk = 0; kk < nx; ++kk) sum += w[kk];
        forEachTap(w, nx, [&](float x, int) { return x / sum; });

        // Taps beyond the edges repeat the edge sample.
        for (uint32_t kk = 0; kk < nx; ++kk) {
            const float pos = P + float(int64_t(kk) - int64_t(half));
            uint32_t index = 0;
            if (pos > 0.0f) index = pos < 4294967296.0f ? std::min(uint32_t(pos), last) : last;
            idx[kk] = index;
        }
    }
    return true;
}

template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            float scaleX, float scaleY, bool antialias) {
    LanczosWorkspace workspace;
    return resizeImageKiroLanczos<T>(source, destination, scaleX, scaleY, antialias, workspace);
}

template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            bool antialias) {
    LanczosWorkspace workspace;
    return resizeImageKiroLanczos<T>(source, destination, antialias, workspace);
}

template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            float scaleX, float scaleY, bool antialias, LanczosWorkspace& workspace) {
    if (source.width == 0 || source.height == 0) return false;
    if (!isUsableScale(scaleX) || !isUsableScale(scaleY)) return false;
    const uint32_t outW = outputSize(source.width, scaleX);
    const uint32_t outH = outputSize(source.height, scaleY);
    if (outW == 0 || outH == 0) return false;
    if (outW != destination.width || outH != destination.height) return false;
    if (source.data == nullptr || destination.data == nullptr) return false;

    LanczosTaps& tx = workspace.horizontal;
    LanczosTaps& ty = workspace.vertical;
    if (!ensureLanczosTaps(source.width, outW, scaleX, antialias, tx, workspace.horizontalKey)) return false;
    if (!ensureLanczosTaps(source.height, outH, scaleY, antialias, ty, workspace.verticalKey)) return false;

    // Horizontal pass into a dense outW x source height intermediate, four
    // rows at a time: they share each output's taps.
    std::vector<float>& mid = workspace.intermediate;
    mid.resize(std::size_t(outW) * source.height); // every element is written below
    uint32_t y = 0;
    for (; y + 4 <= source.height; y += 4) {
        const T* rows[4] = {source.row(y), source.row(y + 1), source.row(y + 2), source.row(y + 3)};
        float* out[4];
        for (uint32_t r = 0; r < 4; ++r) out[r] = &mid[std::size_t(y + r) * outW];
        for (uint32_t j = 0; j < outW; ++j)
            filterTaps4Rows(&tx.weight[std::size_t(j) * tx.count], &tx.index[std::size_t(j) * tx.count],
                            tx.count, rows, out, j);
    }
    for (; y < source.height; ++y) {
        const T* src = source.row(y);
        float* out = &mid[std::size_t(y) * outW];
        for (uint32_t j = 0; j < outW; ++j) {
            const uint32_t* idx = &tx.index[std::size_t(j) * tx.count];
            filterTaps<1>(
                &tx.weight[std::size_t(j) * tx.count], tx.count,
                [&](uint32_t k, uint32_t) { return float(src[idx[k]]); }, &out[j]);
        }
    }

    // Vertical pass from the intermediate into the destination, one output
    // row at a time and a run of columns per sum, so that both images are
    // walked along their rows.
    constexpr uint32_t columns = 16;
    for (uint32_t i = 0; i < outH; ++i) {
        const uint32_t* idx = &ty.index[std::size_t(i) * ty.count];
        const float* w = &ty.weight[std::size_t(i) * ty.count];
        T* out = destination.row(i);
        uint32_t x = 0;
        for (; x + columns <= outW; x += columns) {
            float sums[columns];
            filterColumns16(w, idx, ty.count, mid.data() + x, outW, sums);
            for (uint32_t c = 0; c < columns; ++c) out[x + c] = T(sums[c]);
        }
        for (; x < outW; ++x) {
            float sum;
            filterTaps<1>(
                w, ty.count, [&](uint32_t k, uint32_t) { return mid[std::size_t(idx[k]) * outW + x]; }, &sum);
            out[x] = T(sum);
        }
    }
    return true;
}

template <typename T>
bool resizeImageKiroLanczos(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            bool antialias, LanczosWorkspace& workspace) {
    if (source.width == 0 || source.height == 0 || destination.width == 0 || destination.height == 0)
        return false;

    // Lowers a scale whose product with the source size rounds up one pixel
    // too far.
    auto fitScale = [](uint32_t in, uint32_t out) {
        float scale = float(out) / float(in);
        if (float(out) < std::ceil(float(in) * scale)) scale = (float(out) - 0.01f) / float(in);
        return scale;
    };
    return resizeImageKiroLanczos<T>(source, destination, fitScale(source.width, destination.width),
                                     fitScale(source.height, destination.height), antialias, workspace);
}

template bool resizeImageKiroLanczos<float>(const KiroViewConstArg<float>&, const KiroImageView<float>&,
                                            float, float, bool);
template bool resizeImageKiroLanczos<float>(const KiroViewConstArg<float>&, const KiroImageView<float>&,
                                            bool);
template bool resizeImageKiroLanczos<float>(const KiroViewConstArg<float>&, const KiroImageView<float>&,
                                            float, float, bool, LanczosWorkspace&);
template bool resizeImageKiroLanczos<float>(const KiroViewConstArg<float>&, const KiroImageView<float>&, bool,
                                            LanczosWorkspace&);
