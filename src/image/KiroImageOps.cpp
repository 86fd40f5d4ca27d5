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
template void scale0to1<float>(std::vector<float>::iterator, std::vector<float>::iterator);
template void scale0to1<float>(const KiroImageView<float>&, const KiroImageView<float>&);
template void normalizeView<float>(const KiroImageView<float>&);
