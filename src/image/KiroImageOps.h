#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/KiroImage.h"

// Per-pixel routines shared by both decoders. Each walks the extent of its
// first view argument, every view with its own stride, rows top to bottom and
// pixels left to right; other views must be at least as large. Nothing here
// checks sizes or pointers: callers pass views whose extents fit. A view with
// width or height 0 is left untouched.

// Copies source's width x height pixels, row by row, into destination.
template <typename T>
void copyView(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination) {
    for (uint32_t y = 0; y < source.height; ++y) {
        const T* src = source.row(y);
        T* dst = destination.row(y);
        for (uint32_t x = 0; x < source.width; ++x) dst[x] = src[x];
    }
}

// Sets every pixel to value.
template <typename T>
void fill(const KiroImageView<T>& view, T value) {
    for (uint32_t y = 0; y < view.height; ++y) {
        T* dst = view.row(y);
        for (uint32_t x = 0; x < view.width; ++x) dst[x] = value;
    }
}

// Replicates one row: copies the width values starting at the iterator's pixel
// into every row of the view.
template <typename T>
void fill(const KiroImageView<T>& view, const KiroImageRowIterator<T>& rowValues) {
    for (uint32_t y = 0; y < view.height; ++y) {
        T* dst = view.row(y);
        for (uint32_t x = 0; x < view.width; ++x) dst[x] = rowValues[x];
    }
}

// Sum over the extent of a of a(x, y) * b(x, y): each product rounded to float
// and added to one float accumulator, rows top to bottom, pixels left to right.
// Views wider or taller than 65535 pixels are not supported (the facade rejects
// such frames); they are still walked in full, never by a wrapping counter.
template <typename T>
float dotProductView(const KiroImageView<T>& a, const KiroImageView<T>& b);

// scores[i] = dotProductView(a, *b[i]) for i < count, to the bit: each sum
// keeps its own accumulator and order, and several are taken in one pass over
// a. Every b[i] must be at least as wide and as tall as a.
template <typename T>
void dotProductViews(const KiroImageView<T>& a, const KiroImageView<T>* const* b, std::size_t count,
                     float* scores);

// In place: maps [minimum, maximum] of the range onto [0, 1]. A constant range
// becomes 0/0 (not-a-number) in every element; an empty range is left alone.
template <typename T>
void scale0to1(typename std::vector<T>::iterator first, typename std::vector<T>::iterator last);

inline void scale0to1(std::vector<float>::iterator first, std::vector<float>::iterator last) {
    scale0to1<float>(first, last);
}

// destination = (source - minimum) / (maximum - minimum) over source's extent;
// the two may be the same view. The maximum starts at the smallest positive
// normal float, so an all-zero source maps to zero and a constant positive
// source to not-a-number.
template <typename T>
void scale0to1(const KiroImageView<T>& source, const KiroImageView<T>& destination);

// In place: subtracts the mean, then divides by the Euclidean norm of the
// result (unit norm, not unit variance). A constant view becomes not-a-number.
template <typename T>
void normalizeView(const KiroImageView<T>& view);

// out(x, y) = op(a(x, y), b(x, y), c(x, y)) over the extent of out.
template <typename TA, typename TB, typename TC, typename TOut, typename Op>
void transformView(const KiroViewConstArg<TA>& a, const KiroViewConstArg<TB>& b,
                   const KiroViewConstArg<TC>& c, const KiroImageView<TOut>& out, Op op) {
    for (uint32_t y = 0; y < out.height; ++y) {
        const TA* pa = a.row(y);
        const TB* pb = b.row(y);
        const TC* pc = c.row(y);
        TOut* po = out.row(y);
        for (uint32_t x = 0; x < out.width; ++x) po[x] = op(pa[x], pb[x], pc[x]);
    }
}
