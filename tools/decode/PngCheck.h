#pragma once
// The chunks of a PNG file, walked before it is decoded: the file must reach
// its IEND chunk, and its image must fit what its compressed data can hold.

#include "decode/ByteView.h"

#include <string>

namespace decodetool {

bool isPng(const ByteView& bytes);

// Empty when the file is whole and its size allows its image, else the problem.
std::string pngProblem(const ByteView& bytes);

} // namespace decodetool
