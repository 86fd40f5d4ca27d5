#pragma once

#include "image/KiroImage.h"
#include "image/KiroKernel.h"

// Same-size filters over float views. Neither adds padding: samples beyond the
// edges of a view are read from the memory that surrounds it, so the views
// must lie inside larger images with borders of at least the kernel's left
// and right extents (allocateBorderedImage gives such images). A kernel of
// size 0 yields 0 everywhere.

// Separable two-pass filter: copies first into second, filters second
// horizontally into first, then first vertically into second. The result is in
// second; first holds the horizontal intermediate. The rows above and below
// first enter the vertical pass with whatever they hold. Needs max(L, R)
// columns of border beside second and rows above and below first.
template <typename T, typename K>
void convolveImageSameNoExtraPadding(const KiroImageView<T>& first, const KiroImageView<T>& second,
                                     const KiroKernel<K>& horizontal, const KiroKernel<K>& vertical);

// One horizontal pass from source into destination over destination's extent;
// source needs L columns of border on the left and R on the right.
template <typename T, typename K>
void convolveImageHorizSame(const KiroViewConstArg<T>& source, const KiroImageView<T>& destination,
                            const KiroKernel<K>& kernel);
