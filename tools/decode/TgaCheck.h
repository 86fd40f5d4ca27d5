#pragma once
// The header of a TGA file, which has no signature: stb takes a file as TGA
// when no other format claims it. An uncompressed file must hold all its
// pixels, and an RLE one no more than its packets can code.

#include "decode/ByteView.h"

#include <string>

namespace decodetool {

// Empty when the file, read as TGA, holds its pixels or may code them, else
// the problem.
std::string tgaProblem(const ByteView& bytes);

} // namespace decodetool
