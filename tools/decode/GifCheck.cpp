#include "decode/GifCheck.h"

#include "decode/ImageLimits.h"

#include <cstdint>

namespace decodetool {

namespace {

// An LZW code of at most 12 bits stands for at most 4096 pixels, so a frame
// that covers the image has under 2731 pixels a byte. The format lets the
// first frame cover a small part of a large canvas, the rest left to the
// background colour; past this bound such a file costs memory for nothing
// and is refused with the hostile ones.
constexpr uint64_t gifPixelsPerByte = 4096;
// The first frame, the one read, must cover a quarter of the image at least:
// past that the image is mostly background, and a canvas made large around
// a small frame costs the decoder memory for nothing.
constexpr uint64_t maxCanvasPerFrame = 4;

constexpr unsigned extension = 0x21;
constexpr unsigned imageDescriptor = 0x2C;

std::size_t colourTableBytes(unsigned flags) {
    return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
}

// Past the sub-blocks that start at `at` and their empty terminator; 0 when
// the file ends first.
std::size_t skipSubBlocks(const ByteView& bytes, std::size_t at) {
    while (bytes.has(at, 1)) {
        const std::size_t length = bytes.u8(at);
        if (!bytes.has(at + 1, length)) return 0;
        at += 1 + length;
        if (length == 0) return at;
    }
    return 0;
}

} // namespace

bool isGif(const ByteView& bytes) {
    return bytes.startsWith("GIF87a", 6) || bytes.startsWith("GIF89a", 6);
}

std::string gifProblem(const ByteView& bytes) {
    const std::string truncated = "truncated GIF file: it ends before its first frame does";
    if (!bytes.has(0, 13)) return truncated;
    const uint64_t width = bytes.le16(6), height = bytes.le16(8);
    if (std::string problem = imageSizeProblem(width, height); !problem.empty()) return problem;

    std::size_t at = 13 + colourTableBytes(bytes.u8(10));
    uint64_t frameArea = 0;
    for (;;) {
        if (!bytes.has(at, 1)) return truncated;
        const unsigned block = bytes.u8(at);
        if (block == extension) {
            at = skipSubBlocks(bytes, at + 2);
        } else if (block == imageDescriptor) {
            if (!bytes.has(at, 11)) return truncated;
            frameArea = uint64_t(bytes.le16(at + 5)) * bytes.le16(at + 7);
            at = skipSubBlocks(bytes, at + 10 + colourTableBytes(bytes.u8(at + 9)) + 1);
            if (at == 0) return truncated;
            break;
        } else {
            // A trailer or a stray byte before any frame: left for the image
            // reader to refuse, unless the canvas is already more than the
            // file could fill.
            return fileSizeProblem(width, height, bytes.size, gifPixelsPerByte);
        }
        if (at == 0) return truncated;
    }
    if (frameArea * maxCanvasPerFrame < width * height)
        return "GIF file whose first frame covers under a quarter of its " + std::to_string(width) + " x " +
               std::to_string(height) + " image";
    return fileSizeProblem(width, height, bytes.size, gifPixelsPerByte);
}

} // namespace decodetool
