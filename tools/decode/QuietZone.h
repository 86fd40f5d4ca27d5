#pragma once
// A check on readings from a window narrower than the frame: the window may
// cut a longer symbol so that a part of it reads as a shorter one (the left
// half of a UPC-A as an EAN-8), which the decoder cannot tell, as it sees
// nothing beyond the window.

#include "decode/ImageLoad.h"

#include <cstdint>

namespace decodetool {

// Whether the frame is free of bars for five modules beyond each end of a
// reading of type `bcType` (a BCTypes value) that spans the columns `left`
// to `right` on the band about row `centreRow`: the brightness there varies
// by at most 0.35 of its range within the symbol (on photos, quiet zones
// stayed below 0.34, bars that a window cut off reached 0.39 and more). The
// frame's edge counts as quiet.
bool quietBeside(const LoadedImage& frame, float left, float right, int centreRow, int32_t bcType);

} // namespace decodetool
