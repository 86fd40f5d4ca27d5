#include "image/KiroKernel.h"

#include <cmath>
#include <utility>

template <typename T>
KiroKernel<T>::KiroKernel(uint32_t n) : coefficients_(n, T(0)) {
    adopt();
}

template <typename T>
KiroKernel<T>::KiroKernel(std::vector<T> coefficients) : coefficients_(std::move(coefficients)) {
    adopt();
}

template <typename T>
KiroKernel<T>::KiroKernel(KiroKernel&& other) noexcept : coefficients_(std::move(other.coefficients_)) {
    adopt();
    other.coefficients_.clear();
    other.adopt();
}

template <typename T>
KiroKernel<T>& KiroKernel<T>::operator=(KiroKernel&& other) noexcept {
    if (this != &other) {
        coefficients_ = std::move(other.coefficients_);
        adopt();
        other.coefficients_.clear();
        other.adopt();
    }
    return *this;
}

template <typename T>
void KiroKernel<T>::adopt() {
    size = uint32_t(coefficients_.size());
    data = coefficients_.empty() ? nullptr : coefficients_.data();
    ownsData = true;
}

template <typename T>
void KiroKernel<T>::normalize() {
    if (size == 0) return;
    T s = 0;
    for (uint32_t i = 0; i < size; ++i) s += data[i];
    for (uint32_t i = 0; i < size; ++i) data[i] /= s;
}

template <typename T>
KiroKernel<T> makeGaussianKernel(uint32_t K, T sigma) {
    KiroKernel<T> kernel(K);
    if (K == 0) return kernel;
    const T c = T(K - 1) * T(0.5);
    const T n = sigma * T(2.5066283);
    for (uint32_t i = 0; i < (K + 1) / 2; ++i) {
        const T x = (T(i) - c) / sigma;
        const T t = x * x * T(-0.5);
        const T v = T(std::exp(double(t)) / double(n));
        kernel.data[i] = v;
        kernel.data[K - 1 - i] = v;
    }
    return kernel;
}

template class KiroKernel<float>;
template KiroKernel<float> makeGaussianKernel<float>(uint32_t, float);
