#pragma once
// Decoding the first frame of a GIF file: its blocks and LZW codes are read
// here, every read bounds-checked, as the RLE BMP reader does.

#include "decode/ByteView.h"
#include "decode/ImageLoad.h"

#include <optional>
#include <string>

namespace decodetool {

// Decodes the first frame of the GIF file `bytes`, whose structure and size
// have been checked, onto its canvas: three channels. Pixels the frame does
// not reach take the background colour when the file names one other than
// index 0, else black; transparent pixels are black. A frame whose codes end
// early keeps what they drew. On failure returns nothing and says why in
// `error`.
std::optional<LoadedImage> decodeGif(const ByteView& bytes, std::string& error);

} // namespace decodetool
