#pragma once
// Where a frame's bars are: the bands of rows that cross the most bar
// structure, for the HMM decoder, which reads one band of the frame and is
// lost when that band crosses the digits printed under the bars or the
// background beside the label.

#include "decode/ImageLoad.h"

#include <vector>

namespace decodetool {

// Up to `count` row offsets from the frame's centre row (as the facade
// counts them), best first and at least a 36th of the height apart. A row
// scores by how well the horizontal gradients a few rows above and below it
// agree: bars run vertically and give the same edges in both, printed text
// and texture do not.
std::vector<short> barBandOffsets(const LoadedImage& frame, int count);

} // namespace decodetool
