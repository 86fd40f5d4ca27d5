#pragma once
// Decoding a binary PGM (P5) or PPM (P6) file.

#include "decode/ByteView.h"
#include "decode/ImageLoad.h"

namespace decodetool {

// The pixels of `bytes`, whose header `pnmProblem` has passed: one channel
// for PGM, three for PPM. Samples of a maximum value of 255 are kept as
// they are, two-byte samples of 65535 keep their high byte, and other
// maximum values are scaled to 255, rounded.
LoadedImage decodePnm(const ByteView& bytes);

} // namespace decodetool
