#pragma once
// The header of a binary PGM (P5) or PPM (P6) file, read as stb reads it, so
// that a short or hostile file is refused before any pixel buffer exists.

#include "decode/ByteView.h"

#include <string>

namespace decodetool {

bool isPnm(const ByteView& bytes);

// Empty when the file's header is sound and its pixels are all there, else
// the problem ("truncated PGM file: 100 of 256000000 bytes of pixels").
std::string pnmProblem(const ByteView& bytes);

} // namespace decodetool
