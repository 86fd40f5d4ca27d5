#pragma once
// The blocks of a GIF file up to the end of its first frame, the one the
// tools read, walked before it is decoded: the frame must be whole, and the
// image must fit what its file can code.

#include "decode/ByteView.h"

#include <string>

namespace decodetool {

bool isGif(const ByteView& bytes);

// Empty when the first frame is whole and the file's size allows its image,
// else the problem.
std::string gifProblem(const ByteView& bytes);

} // namespace decodetool
