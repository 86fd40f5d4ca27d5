#pragma once
// The markers of a JPEG file, walked before it is decoded: the file must
// reach the end-of-image marker after its scans (stb decodes a file cut short
// as if whole, with grey rows), and its image must fit what its data can code.

#include "decode/ByteView.h"

#include <string>

namespace decodetool {

bool isJpeg(const ByteView& bytes);

// Empty when the file is whole and its size allows its image, else the problem.
std::string jpegProblem(const ByteView& bytes);

} // namespace decodetool
