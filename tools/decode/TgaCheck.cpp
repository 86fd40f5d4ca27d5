/*
 * Tells from a TGA header whether a file is long enough for the image it declares. Header length
 * and image size are checked first; then run-length types get an upper limit on pixels and
 * uncompressed types an exact byte count.
 */
#include "decode/TgaCheck.h"

#include "decode/ImageLimits.h"

#include <cstdint>

namespace decodetool {

namespace {

// A run packet codes at most 128 pixels in two bytes or more.
constexpr uint64_t rlePixelsPerByte = 64;

} // namespace

std::string tgaProblem(const ByteView& bytes) {
    if (!bytes.has(0, 18)) return "truncated TGA file: it ends inside its header";
    const uint32_t type = bytes.u8(2);
    const uint64_t width = bytes.le16(12), height = bytes.le16(14);
    if (std::string problem = imageSizeProblem(width, height); !problem.empty()) return problem;
    if (type >= 9 && type <= 11) return fileSizeProblem(width, height, bytes.size, rlePixelsPerByte);
    if (type < 1 || type > 3) return {};

    // Entry bits round up to whole bytes: 256 entries of 15 bits take 512.
    const uint64_t colourMap = bytes.u8(1) ? uint64_t(bytes.le16(5)) * ((bytes.u8(7) + 7) / 8) : 0;
    const uint64_t start = 18 + bytes.u8(0) + colourMap;
    const uint64_t needed = width * height * ((bytes.u8(16) + 7) / 8);
    // Prevents unsigned wrap-around when the file ends before its pixels start.
    const uint64_t present = start < bytes.size ? bytes.size - start : 0;
    if (present >= needed) return {};
    return "truncated TGA file: " + std::to_string(present) + " of " + std::to_string(needed) +
           " bytes of pixels";
}

} // namespace decodetool
