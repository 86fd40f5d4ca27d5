#pragma once
// Decoding an RLE-compressed BMP file (BI_RLE8 or BI_RLE4), which stb does
// not read. Colours come from the file's table, three channels as stb gives
// for an uncompressed file with a colour table.

#include "decode/BmpHeader.h"
#include "decode/ImageLoad.h"

#include <optional>
#include <string>

namespace decodetool {

// Decodes the pixels of `bytes`, whose `header` says RLE and whose size has
// been checked. Pixels the file skips take the table's first colour. On
// failure (a file that ends before its image does, a bad table) returns
// nothing and says why in `error`.
std::optional<LoadedImage> decodeBmpRle(const ByteView& bytes, const BmpHeader& header, std::string& error);

} // namespace decodetool
