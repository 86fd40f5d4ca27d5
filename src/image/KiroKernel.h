#pragma once

#include <cstdint>
#include <vector>

// A one-dimensional filter kernel of size coefficients, coefficient 0 first.
//
// The kernel owns its coefficients. Moving a kernel transfers them; it cannot
// be copied, and the filters take it by const reference.
//
// Over a signal the kernel has L = size - 1 - size / 2 samples left of the
// centre and R = size / 2 right of it; output i = sum over k of
// coefficient[k] * input[i - L + k] (correlation, no reversal).
template <typename T>
class KiroKernel {
public:
    uint32_t size = 0;
    T* data = nullptr;
    // Always true for a kernel holding coefficients; kept for the callers that
    // ask.
    bool ownsData = true;

    KiroKernel() = default;
    // A kernel of n zero coefficients.
    explicit KiroKernel(uint32_t n);
    // A kernel with the given coefficients.
    explicit KiroKernel(std::vector<T> coefficients);

    KiroKernel(KiroKernel&& other) noexcept;
    KiroKernel& operator=(KiroKernel&& other) noexcept;
    KiroKernel(const KiroKernel&) = delete;
    KiroKernel& operator=(const KiroKernel&) = delete;
    ~KiroKernel() = default;

    // Samples left and right of the centre (0 and 0 for an empty kernel).
    uint32_t left() const { return size == 0 ? 0 : size - 1 - size / 2; }
    uint32_t right() const { return size / 2; }

    // Divides every coefficient by the float sum of all of them (index order).
    // Nothing happens for size 0; a zero sum gives not-a-number.
    void normalize();

private:
    void adopt();

    std::vector<T> coefficients_;
};

// A sampled Gaussian of K coefficients centred on (K - 1) / 2; not normalised.
template <typename T>
KiroKernel<T> makeGaussianKernel(uint32_t K, T sigma);
