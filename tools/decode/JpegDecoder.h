#pragma once
// Decoding a JPEG file with libjpeg(-turbo).

#include "decode/ByteView.h"
#include "decode/ImageLoad.h"

#include <optional>
#include <string>

namespace decodetool {

// Decodes the JPEG file `bytes`, whose structure and size have been checked:
// one channel for a grey image, three for a colour one (YCbCr, RGB, or CMYK
// and YCCK, whose ink is multiplied out to RGB). On failure returns nothing
// and says why in `error`, in libjpeg's words.
std::optional<LoadedImage> decodeJpeg(const ByteView& bytes, std::string& error);

} // namespace decodetool
