#pragma once
// Whether a reading has quiet zones: a short symbol read from part of a
// longer one (the left half of a UPC-A as an EAN-8, an EAN-13's right half
// as a UPC-E) has bars right beside it, which the decoder does not look at.

#include "image/KiroImageView.h"

#include <cstdint>

namespace vexo {

// Whether the grey image is free of bars for three modules beyond each end
// (after a module of slack) of a reading of type `bcType` (a BCTypes value)
// that spans the columns `left` to `right` on the five rows about
// `centreRow`: the brightness there varies by at most 0.35 of its range
// within the symbol (on photos, quiet zones stayed below 0.34, bars cut off
// reached 0.39 and more). A longer symbol's bars follow a short one read
// inside it at once; five modules reached past the quiet zone of labels
// that end soon after it. Columns beyond the image count as quiet. On a label curved round a cylinder by
// `curvatureDegrees`, modules at the ends look narrower than the mean, and
// the zone shrinks with them.
bool quietBeside(const KiroImageViewConst<unsigned char>& image, float left, float right, int centreRow,
                 int32_t bcType, float curvatureDegrees = 0.0f);

} // namespace vexo
