#pragma once
// A picture of what a decode looked at.

#include "decode/FrameDecoder.h"

#include <cstddef>
#include <string>

namespace decodetool {

// Writes `frame` (the image as decoded) as an RGB PNG file: the columns left
// out by `cropWidth` dimmed, the scanned band tinted red about its centre
// row, the symbol's edges as green lines when the reading has bounds, and
// the reading's digits and type written above the band. An HMM reading gets
// a panel below the frame: the profile of the rows it came from and its bars
// as the whole-symbol fit renders them. On failure returns false and says
// why in `error`.
bool writeDebugImage(const std::string& path, const LoadedImage& frame, const Reading& reading,
                     unsigned cropWidth, std::string& error);

// The debug image of file `index` (from 0) out of `count`: `base` itself for
// a single file, else `base` with "-N" (N from 1) before its extension.
std::string debugImagePath(const std::string& base, std::size_t index, std::size_t count);

} // namespace decodetool
