#pragma once

#include "image/KiroKernel.h"
#include "scanline/BarcodeDecodeOptions.h"
#include "scanline/ImagePair.h"

#include <cstdint>

// The unsharp mask of the scan-line decoder, with its two working images,
// which are kept from call to call and reallocated only when too small.
class Sharpener {
public:
    explicit Sharpener(const BarcodeDecodeOptions& options);
    Sharpener(const Sharpener&) = delete;
    Sharpener& operator=(const Sharpener&) = delete;

    // Sharpens the viewed pixels in place: each becomes p + p - p', p' its
    // Gaussian blur, with zeros beyond the edges.
    void sharpen(const KiroImageView<float>& image);
    // Makes the working images large enough for a w x h image, so that
    // smaller images later need no allocation.
    void reserve(uint32_t w, uint32_t h);

    const KiroKernel<float>& kernel() const { return sharpenKernel; }
    const ImagePair& scratchA() const { return sharpenScratchA; }
    const ImagePair& scratchB() const { return sharpenScratchB; }

private:
    const BarcodeDecodeOptions& options;
    KiroKernel<float> sharpenKernel;
    ImagePair sharpenScratchA, sharpenScratchB;
};
