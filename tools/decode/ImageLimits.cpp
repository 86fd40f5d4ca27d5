/*
 * Words the refusals for images that are empty, too large or bigger than their file can code; an
 * empty string means the size is accepted.
 */
#include "decode/ImageLimits.h"

namespace decodetool {

namespace {

std::string pixels(uint64_t width, uint64_t height) {
    return "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

} // namespace

std::string imageSizeProblem(uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) return pixels(width, height) + " is empty";
    // The sides are tested first, so the product cannot overflow: 65535 x 4096 passes, 65535 x
    // 4097 is refused.
    if (width <= maxImageSide && height <= maxImageSide && width * height <= maxImagePixels) return {};
    return pixels(width, height) + " is too large (at most 65535 on a side and 256 megapixels)";
}

// At 512 pixels a byte, a 1000-byte file allows at most 512000 pixels.
std::string fileSizeProblem(uint64_t width, uint64_t height, uint64_t fileSize, uint64_t pixelsPerByte) {
    // Both sides are at most 65535 here, so the products cannot overflow.
    if (width * height <= fileSize * pixelsPerByte) return {};
    return tooLargeForFile(width, height, fileSize);
}

std::string tooLargeForFile(uint64_t width, uint64_t height, uint64_t fileSize) {
    return pixels(width, height) + " is larger than its " + std::to_string(fileSize) + "-byte file allows";
}

} // namespace decodetool
