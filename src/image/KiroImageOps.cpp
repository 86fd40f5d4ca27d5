#include "image/KiroImageOps.h"

#include <cmath>

template <typename T>
float dotProductView(const KiroImageView<T>& a, const KiroImageView<T>& b) {
    float acc = 0.0f;
    for (uint32_t y = 0; y < a.height; ++y) {
        const T* pa = a.row(y);
        const T* pb = b.row(y);
        for (uint32_t x = 0; x < a.width; ++x) {
            const float product = pa[x] * pb[x];
            acc += product;
        }
    }
    return acc;
}

namespace {

// Four sums of one pass: independent accumulators let the additions of the
// four overlap while each runs in dotProductView's order.
template <typename T>
void dotProductsOf4(const KiroImageView<T>& a, const KiroImageView<T>* const* b, float* scores) {
    float acc0 = 0.0f, acc1 = 0.0f, acc2 = 0.0f, acc3 = 0.0f;
    for (uint32_t y = 0; y < a.height; ++y) {
        const T* pa = a.row(y);
        const T* p0 = b[0]->row(y);
        const T* p1 = b[1]->row(y);
        const T* p2 = b[2]->row(y);
        const T* p3 = b[3]->row(y);
        for (uint32_t x = 0; x < a.width; ++x) {
            const float v = pa[x];
            const float product0 = v * p0[x];
            const float product1 = v * p1[x];
            const float product2 = v * p2[x];
            const float product3 = v * p3[x];
            acc0 += product0;
            acc1 += product1;
            acc2 += product2;
            acc3 += product3;
        }
    }
    scores[0] = acc0;
    scores[1] = acc1;
    scores[2] = acc2;
    scores[3] = acc3;
}

} // namespace

template <typename T>
void dotProductViews(const KiroImageView<T>& a, const KiroImageView<T>* const* b, std::size_t count,
                     float* scores) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) dotProductsOf4(a, b + i, scores + i);
    for (; i < count; ++i) scores[i] = dotProductView(a, *b[i]);
}

template <typename T>
void scale0to1(typename std::vector<T>::iterator first, typename std::vector<T>::iterator last) {
    if (first == last) return;
    T minimum = *first;
    T maximum = *first;
    for (auto it = first + 1; it != last; ++it) {
        if (*it < minimum) minimum = *it;
        if (*it > maximum) maximum = *it;
    }
    const T range = maximum - minimum;
    for (auto it = first; it != last; ++it) *it = (*it - minimum) / range;
}

namespace {

// The running extremes of scale0to1, pixel by pixel in order: the minimum
// becomes p unless p > minimum, the maximum becomes p unless p < maximum.
template <typename T>
void runningExtrema(const KiroImageView<T>& source, T& minimum, T& maximum) {
    for (uint32_t y = 0; y < source.height; ++y) {
        const T* src = source.row(y);
        for (uint32_t x = 0; x < source.width; ++x) {
            const T p = src[x];
            if (!(p > minimum)) minimum = p;
            if (!(p < maximum)) maximum = p;
        }
    }
}

template <typename T>
T lower(T m, T p) {
    return p > m ? m : p;
}

template <typename T>
T upper(T m, T p) {
    return p < m ? m : p;
}

// The same extremes in four lanes side by side, one chain of comparisons
// each; false when the result may differ from runningExtrema's, which then
// has to be run. Among values that are neither infinite nor not-a-number
// both rules keep the smaller (larger) value, and equal values other than
// zeros have the same bits, so the order of the pixels does not matter.
// It does when a NaN comes in (a later pixel replaces it) and for the sign of
// a zero minimum (+0 and -0 are equal, and the later one wins): both are
// refused. (The maximum starts above zero and so never ends at a zero.)
// `finite` stays zero while every p * 0 is a zero, that is while no pixel is
// infinite or NaN.
template <typename T>
bool laneExtrema(const KiroImageView<T>& source, T& minimum, T& maximum) {
    T lo0 = minimum, lo1 = minimum, lo2 = minimum, lo3 = minimum;
    T hi0 = maximum, hi1 = maximum, hi2 = maximum, hi3 = maximum;
    T finite0 = 0, finite1 = 0, finite2 = 0, finite3 = 0;
    for (uint32_t y = 0; y < source.height; ++y) {
        const T* src = source.row(y);
        uint32_t x = 0;
        for (; x + 4 <= source.width; x += 4) {
            const T* s = src + x;
            lo0 = lower(lo0, s[0]);
            lo1 = lower(lo1, s[1]);
            lo2 = lower(lo2, s[2]);
            lo3 = lower(lo3, s[3]);
            hi0 = upper(hi0, s[0]);
            hi1 = upper(hi1, s[1]);
            hi2 = upper(hi2, s[2]);
            hi3 = upper(hi3, s[3]);
            finite0 += s[0] * T(0);
            finite1 += s[1] * T(0);
            finite2 += s[2] * T(0);
            finite3 += s[3] * T(0);
        }
        for (; x < source.width; ++x) {
            lo0 = lower(lo0, src[x]);
            hi0 = upper(hi0, src[x]);
            finite0 += src[x] * T(0);
        }
    }
    const T lo = lower(lower(lo0, lo1), lower(lo2, lo3));
    const T hi = upper(upper(hi0, hi1), upper(hi2, hi3));
    if (!(finite0 + finite1 + finite2 + finite3 == T(0)) || lo == T(0)) return false;
    minimum = lo;
    maximum = hi;
    return true;
}

// dst[x] = (src[x] - minimum) / range for the n pixels of a row, four at a
// time in straight lines (vector divisions), each pixel as alone. In place
// when dst is src: each group reads its pixels before it writes them.
template <typename T>
void scaleRow(const T* src, T* dst, uint32_t n, T minimum, T range) {
    uint32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const T* s = src + x;
        T* d = dst + x;
        const T v0 = (s[0] - minimum) / range, v1 = (s[1] - minimum) / range, v2 = (s[2] - minimum) / range,
                v3 = (s[3] - minimum) / range;
        d[0] = v0;
        d[1] = v1;
        d[2] = v2;
        d[3] = v3;
    }
    for (; x < n; ++x) dst[x] = (src[x] - minimum) / range;
}

} // namespace

template <typename T>
void scale0to1(const KiroImageView<T>& source, const KiroImageView<T>& destination) {
    if (source.empty()) return;
    T minimum = 3.40282347e+38f;
    T maximum = 1.17549435e-38f;
    if (!laneExtrema(source, minimum, maximum)) runningExtrema(source, minimum, maximum);
    const T range = maximum - minimum;
    for (uint32_t y = 0; y < source.height; ++y)
        scaleRow(source.row(y), destination.row(y), source.width, minimum, range);
}

template <typename T>
void normalizeView(const KiroImageView<T>& view) {
    if (view.empty()) return;
    T sum = 0;
    for (uint32_t y = 0; y < view.height; ++y) {
        const T* p = view.row(y);
        for (uint32_t x = 0; x < view.width; ++x) sum += p[x];
    }
    const T mean = sum / T(uint64_t(view.width) * view.height);

    T ss = 0;
    for (uint32_t y = 0; y < view.height; ++y) {
        T* p = view.row(y);
        for (uint32_t x = 0; x < view.width; ++x) {
            const T d = p[x] - mean;
            p[x] = d;
            ss += d * d;
        }
    }
    const T norm = std::sqrt(ss);
    for (uint32_t y = 0; y < view.height; ++y) {
        T* p = view.row(y);
        for (uint32_t x = 0; x < view.width; ++x) p[x] /= norm;
    }
}

template float dotProductView<float>(const KiroImageView<float>&, const KiroImageView<float>&);
template void dotProductViews<float>(const KiroImageView<float>&, const KiroImageView<float>* const*,
                                     std::size_t, float*);
template void scale0to1<float>(std::vector<float>::iterator, std::vector<float>::iterator);
template void scale0to1<float>(const KiroImageView<float>&, const KiroImageView<float>&);
template void normalizeView<float>(const KiroImageView<float>&);
