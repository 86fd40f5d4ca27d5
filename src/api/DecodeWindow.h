#pragma once

// What the facade checks and derives from a frame before a decoder sees it.

#include "image/KiroImageView.h"
#include <cmath>
#include <cstddef>
#include <limits>

namespace vexo {

// The dot product that compares strips with patches counts rows and columns
// in 16 bits, so larger frames are refused at the door.
constexpr unsigned int maxFrameSide = 65535;

// A frame the decoders can be given: not empty, within the counters' range,
// wider than the columns cropped away, and with a byte count (pixels times
// bytesPerPixel) that fits size_t.
inline bool frameFits(const void* pixels, unsigned int width, unsigned int height, unsigned int cropWidth,
                      std::size_t bytesPerPixel)
{
    if (pixels == nullptr || width == 0 || height == 0) return false;
    if (width > maxFrameSide || height > maxFrameSide || cropWidth >= width) return false;
    return std::size_t(width) <= std::numeric_limits<std::size_t>::max() / height / bytesPerPixel;
}

template <typename T>
bool viewFits(const KiroImageView<T>* frame, unsigned int cropWidth)
{
    return frame != nullptr && frame->stride >= frame->width &&
           frameFits(frame->data, frame->width, frame->height, cropWidth, sizeof(T));
}

// The window the decoders see: the frame narrowed by cropWidth columns, half
// of them (rounded down) taken from the left, the rest from the right.
template <typename T>
KiroImageView<T> workingView(const KiroImageView<T>& frame, unsigned int cropWidth)
{
    return KiroImageView<T>(frame.width - cropWidth, frame.height, frame.stride, frame.data + cropWidth / 2);
}

// A curvature that is not a finite number is taken as a flat symbol.
inline float finiteCurvature(float curvature) { return std::isfinite(curvature) ? curvature : 0.0f; }

} // namespace vexo
