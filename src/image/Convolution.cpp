/*
 * Slides a one-dimensional kernel along the rows or columns of a view, without flipping it. Both
 * directions share correlate and differ only in the distance between samples. The two-pass filter
 * uses its views as each other's scratch space, so copy, horizontal pass and vertical pass must
 * run in that order.
 */
#include "image/Convolution.h"

#include <cstddef>

#include "image/KiroImageOps.h"

namespace {

// sum over k of kernel[k] * p[k * step], one float accumulator, k ascending.
template <typename T, typename K>
T correlate(const KiroKernel<K>& kernel, const T* p, std::ptrdiff_t step) {
    T acc = 0;
    for (uint32_t k = 0; k < kernel.size; ++k) {
        const T product = kernel.data[k] * p[std::ptrdiff_t(k) * step];
        acc += product;
    }
    return acc;
}

// One horizontal pass over destination's extent; reads L columns left and R
// right of every source row.
template <typename T, typename K>
void horizontalPass(const KiroImageViewConst<T>& source, const KiroImageView<T>& destination,
                    const KiroKernel<K>& kernel) {
    const std::ptrdiff_t left = kernel.left();
    for (uint32_t y = 0; y < destination.height; ++y) {
        // Shifted so that kernel entry left falls on the pixel itself: with left = 2, output
        // column 5 starts reading at source column 3.
        const T* src = source.row(y) - left;
        T* dst = destination.row(y);
        for (uint32_t x = 0; x < destination.width; ++x) dst[x] = correlate(kernel, src + x, 1);
    }
}

} // namespace

template <typename T, typename K>
void convolveImageSameNoExtraPadding(const KiroImageView<T>& first, const KiroImageView<T>& second,
                                     const KiroKernel<K>& horizontal, const KiroKernel<K>& vertical) {
    // The horizontal pass overwrites first, so it needs an untouched copy to read; filtering in
    // place would mix finished pixels into later sums.
    copyView<T>(first, second);

    horizontalPass<T, K>(second, first, horizontal);

    const std::ptrdiff_t top = vertical.left();
    // Signed, because the start row y - top is negative near the upper edge: with top = 2 and
    // stride 100, row 0 starts 200 elements before first.data.
    const std::ptrdiff_t step = first.stride;
    for (uint32_t y = 0; y < second.height; ++y) {
        T* dst = second.row(y);
        const T* src = first.data + (std::ptrdiff_t(y) - top) * step;
        for (uint32_t x = 0; x < second.width; ++x) dst[x] = correlate(vertical, src + x, step);
    }
}

template <typename T, typename K>
void convolveImageHorizSame(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            const KiroKernel<K>& kernel) {
    horizontalPass<T, K>(source, destination, kernel);
}

template void convolveImageSameNoExtraPadding<float, float>(const KiroImageView<float>&,
                                                            const KiroImageView<float>&,
                                                            const KiroKernel<float>&,
                                                            const KiroKernel<float>&);
template void convolveImageHorizSame<float, float>(const KiroViewConstArg<float>&,
                                                   const KiroImageView<float>&, const KiroKernel<float>&);
