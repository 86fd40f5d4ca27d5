#pragma once

#include "decode/StbImageLoad.h"

namespace decodetool {

// The image turned clockwise by `degrees`, one of 0, 90, 180 and 270 (any
// other value gives an unturned copy). A turn by 90 or 270 swaps the sides.
LoadedImage turnImage(const LoadedImage& image, int degrees);

} // namespace decodetool
