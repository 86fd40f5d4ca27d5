#pragma once
// The largest images the tools read, and the words for an image they refuse.

#include <cstdint>
#include <string>

namespace decodetool {

constexpr uint64_t maxImageSide = 65535;
// Beyond this a file is more likely hostile than a photo: 256 megapixels.
constexpr uint64_t maxImagePixels = uint64_t(1) << 28;

// Empty when an image of `width` x `height` pixels may be decoded, else why not.
std::string imageSizeProblem(uint64_t width, uint64_t height);

// Empty when `width` x `height` pixels can come from `fileSize` bytes of a
// format that codes at most `pixelsPerByte` pixels in a byte, else why not.
std::string fileSizeProblem(uint64_t width, uint64_t height, uint64_t fileSize, uint64_t pixelsPerByte);

// Why an image of `width` x `height` pixels cannot come from `fileSize` bytes.
std::string tooLargeForFile(uint64_t width, uint64_t height, uint64_t fileSize);

} // namespace decodetool
