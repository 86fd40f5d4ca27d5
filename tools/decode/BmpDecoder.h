#pragma once
// Decoding an uncompressed BMP file: 1, 4 or 8 bits of colour index a pixel,
// or 16, 24 or 32 bits of colour (with bit fields or without). Colours come
// out as three channels.

#include "decode/BmpHeader.h"
#include "decode/ImageLoad.h"

#include <optional>
#include <string>

namespace decodetool {

// Decodes the pixels of `bytes`, whose `header` says uncompressed and whose
// size `bmpProblem` has passed. Indices past the colour table are black.
// On failure (no colour table, a pixel size or colour mask the format does
// not have) returns nothing and says why in `error`.
std::optional<LoadedImage> decodeBmp(const ByteView& bytes, const BmpHeader& header, std::string& error);

} // namespace decodetool
