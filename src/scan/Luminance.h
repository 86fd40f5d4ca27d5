#pragma once
// The grey level the scan reads a colour pixel as, wherever a colour frame
// meets the edge reader or the scan.

#include "image/KiroPixel.h"

#include <cmath>

namespace vexo {

inline unsigned char luminance(const KiroRGB& p)
{
    return static_cast<unsigned char>(std::lround(0.299f * p.r + 0.587f * p.g + 0.114f * p.b));
}

} // namespace vexo
