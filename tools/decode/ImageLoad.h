#pragma once
// Reading image files into 8-bit pixels.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace decodetool {

// An 8-bit image, rows packed with no gap: one channel (grey) or three (r, g, b).
struct LoadedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
};

// Reads a PNG, JPEG, BMP (uncompressed or RLE), GIF (its first frame), PGM
// or PPM file. A grey image with alpha becomes grey and an RGBA image RGB:
// the alpha channel is dropped. Images wider or taller than 65535 pixels are
// refused, as the decoder takes no larger frames, and so are files cut short
// and files whose header claims more pixels than their size can hold. On
// failure returns nothing and says why in `error`.
std::optional<LoadedImage> loadImage(const std::string& path, std::string& error);

// The same for the bytes of a whole file, read from anywhere (standard
// input, say).
std::optional<LoadedImage> decodeImage(const std::vector<unsigned char>& bytes, std::string& error);

} // namespace decodetool
