#pragma once
// Decoding a PNG file with libpng.

#include "decode/ByteView.h"
#include "decode/ImageLoad.h"

#include <optional>
#include <string>

namespace decodetool {

// Decodes the PNG file `bytes`, whose structure and size have been checked.
// Grey and grey-with-alpha images give one channel, the others (RGB, RGBA,
// palette) three; 16-bit samples keep their high byte, alpha is dropped and
// interlaced images are put together. On failure returns nothing and says
// why in `error`, in libpng's words.
std::optional<LoadedImage> decodePng(const ByteView& bytes, std::string& error);

} // namespace decodetool
