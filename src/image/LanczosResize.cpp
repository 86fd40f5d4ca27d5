#include "image/LanczosResize.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// Taps beyond this many per output sample are refused. A 65535-pixel source
// shrunk to one pixel needs about 400 000; only a scale far smaller than the
// sizes call for asks for more.
constexpr float kMaxTaps = 1048576.0f;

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
// 1e-16 terms make L(0) = 1.
float lanczos3(float t) {
    const float u = std::sin(t * 3.1415927f / 3.0f);
    const float numerator = ((u * -4.0f * u) + 3.0f) * u * u + 1e-16f;
    const float denominator = (t * 9.869605f * t) / 3.0f + 1e-16f;
    return numerator / denominator;
}

// The weighted sum of n taps read through at(i), in groups of six: taps 0 to 5
// left to right, then each further complete group summed on its own and added,
// then the remaining taps one at a time. Clamped to [0, 255].
template <typename At>
float filterTaps(const float* w, uint32_t n, At at) {
    float acc = 0.0f;
    for (uint32_t k = 0; k < 6; ++k) acc += w[k] * at(k);
    uint32_t k = 6;
    for (; k + 6 <= n; k += 6) {
        float group = w[k] * at(k);
        for (uint32_t g = 1; g < 6; ++g) group += w[k + g] * at(k + g);
        acc += group;
    }
    for (; k < n; ++k) acc += w[k] * at(k);
    if (acc > 255.0f) return 255.0f;
    if (acc < 0.0f) return 0.0f;
    return acc;
}

// The taps for (inSize, outSize, scale, antialias) in taps, rebuilt only when
// key says they were built for something else. The taps depend on nothing
// else, so a reused table is the table a rebuild would make.
bool ensureLanczosTaps(uint32_t inSize, uint32_t outSize, float scale, bool antialias, LanczosTaps& taps,
                       LanczosTapsKey& key) {
    if (key.built && key.inSize == inSize && key.outSize == outSize && key.scale == scale &&
        key.antialias == antialias)
        return true;
    key.built = makeLanczosTaps(inSize, outSize, scale, antialias, taps);
    key.inSize = inSize;
    key.outSize = outSize;
    key.scale = scale;
    key.antialias = antialias;
    return key.built;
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
    if (!(tapCount <= kMaxTaps) || inSize == 0) return false;
    const uint32_t nx = uint32_t(tapCount);
    const uint32_t half = nx / 2;
    const uint32_t last = inSize - 1;
    const float off = (-1.0f / scale + 1.0f) * 0.5f;

    taps.count = nx;
    taps.index.assign(std::size_t(outSize) * nx, 0);
    taps.weight.assign(std::size_t(outSize) * nx, 0.0f);
    for (uint32_t j = 0; j < outSize; ++j) {
        const float P = float(j + 1) / scale + off;
        const float frac = P - float(std::trunc(P));
        float* w = &taps.weight[std::size_t(j) * nx];
        uint32_t* idx = &taps.index[std::size_t(j) * nx];

        // Only the upper bound is tested: when shrinking with the stretched
        // kernel the leftmost taps reach t < -3 and keep their weight.
        float sum = 0.0f;
        for (uint32_t kk = 0; kk < nx; ++kk) {
            const float t = s * ((float(half) + frac - 1.0f) - float(kk));
            w[kk] = t < 3.0f ? s * lanczos3(t) : 0.0f;
            sum += w[kk];
        }
        for (uint32_t kk = 0; kk < nx; ++kk) w[kk] /= sum;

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

    // Horizontal pass into a dense outW x source height intermediate.
    std::vector<float>& mid = workspace.intermediate;
    mid.resize(std::size_t(outW) * source.height); // every element is written below
    for (uint32_t y = 0; y < source.height; ++y) {
        const T* src = source.row(y);
        float* out = &mid[std::size_t(y) * outW];
        for (uint32_t j = 0; j < outW; ++j) {
            const uint32_t* idx = &tx.index[std::size_t(j) * tx.count];
            out[j] = filterTaps(&tx.weight[std::size_t(j) * tx.count], tx.count,
                                [&](uint32_t k) { return float(src[idx[k]]); });
        }
    }

    // Vertical pass from the intermediate into the destination, one output
    // row at a time so that both images are walked along their rows.
    for (uint32_t i = 0; i < outH; ++i) {
        const uint32_t* idx = &ty.index[std::size_t(i) * ty.count];
        const float* w = &ty.weight[std::size_t(i) * ty.count];
        T* out = destination.row(i);
        for (uint32_t x = 0; x < outW; ++x) {
            const float* column = &mid[x];
            out[x] =
                T(filterTaps(w, ty.count, [&](uint32_t k) { return column[std::size_t(idx[k]) * outW]; }));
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
