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

template <typename T>
void scale0to1(const KiroImageView<T>& source, const KiroImageView<T>& destination) {
    if (source.empty()) return;
    T minimum = 3.40282347e+38f;
    T maximum = 1.17549435e-38f;
    for (uint32_t y = 0; y < source.height; ++y) {
        const T* src = source.row(y);
        for (uint32_t x = 0; x < source.width; ++x) {
            const T p = src[x];
            if (!(p > minimum)) minimum = p;
            if (!(p < maximum)) maximum = p;
        }
    }
    const T range = maximum - minimum;
    for (uint32_t y = 0; y < source.height; ++y) {
        const T* src = source.row(y);
        T* dst = destination.row(y);
        for (uint32_t x = 0; x < source.width; ++x) dst[x] = (src[x] - minimum) / range;
    }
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
