#pragma once

// Any bytes as an image file, through the reader of vexo-decode and
// vexo-diagnose. Shared by the libFuzzer target fuzz_image and the test that
// replays its corpus and the inputs that once failed
// (tests/tools/ImageFuzzReplayTest.cpp).
//
// The checks: a file either decodes or says why not; a decoded image has a
// size the tools take (1 to 65535 a side), one or three channels and exactly
// its pixels; and its pixels are bounded by the file's size, at most what the
// densest format codes in a byte (deflate's 1032 to 1 at one bit a pixel), so
// that a small file never makes the reader allocate a huge image.

#include "decode/ImageLoad.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzzinput {

constexpr uint64_t maxPixelsPerFileByte = 1032 * 8;

// What went wrong with one input, or an empty string.
inline std::string checkImageFile(const uint8_t* data, std::size_t size) {
    const std::vector<unsigned char> bytes(data, data + size);
    std::string error;
    const std::optional<decodetool::LoadedImage> image = decodetool::decodeImage(bytes, error);
    if (!image) return error.empty() ? "a file refused without a reason" : "";
    if (!error.empty()) return "a decoded image with an error: " + error;
    const uint64_t w = image->width, h = image->height;
    if (w == 0 || h == 0 || w > 65535 || h > 65535)
        return "an image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
    if (image->channels != 1 && image->channels != 3)
        return "an image of " + std::to_string(image->channels) + " channels";
    if (image->pixels.size() != w * h * uint64_t(image->channels))
        return "an image whose pixels do not fill it: " + std::to_string(image->pixels.size()) + " bytes";
    if (w * h > uint64_t(size) * maxPixelsPerFileByte)
        return "an image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels from " +
               std::to_string(size) + " bytes";
    return "";
}

} // namespace fuzzinput
