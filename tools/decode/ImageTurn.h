#pragma once

#include "decode/ImageLoad.h"

namespace decodetool {

// The image turned clockwise by `degrees`, one of 0, 90, 180 and 270 (any
// other value gives an unturned copy). A turn by 90 or 270 swaps the sides.
LoadedImage turnImage(const LoadedImage& image, int degrees);

// The image turned clockwise by `degrees` about its centre, at the same size:
// corners turned in from outside repeat the nearest edge pixel.
LoadedImage tiltImage(const LoadedImage& image, double degrees);

// The image turned clockwise by any whole number of degrees: by the nearest
// quarter turn, exactly, then tilted by the rest.
LoadedImage orientImage(const LoadedImage& image, int degrees);

} // namespace decodetool
