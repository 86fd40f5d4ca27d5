#include "decode/JpegCheck.h"

#include "decode/ImageLimits.h"

#include <cstdint>
#include <cstring>

namespace decodetool {

namespace {

// Every 8 x 8 block of the component with the finest sampling has at least
// one Huffman code (its DC difference), of at least one bit: 512 pixels a
// byte at most.
constexpr uint64_t jpegPixelsPerByte = 512;

constexpr unsigned startOfScan = 0xDA;
constexpr unsigned endOfImage = 0xD9;

bool standsAlone(unsigned marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }
bool isFrameHeader(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Past the entropy-coded data that starts at `at`, to the marker that ends
// it; 0xFF 0x00 (a stuffed byte) and the restart markers belong to the data.
// The file's size when no marker ends it.
std::size_t skipScan(const ByteView& bytes, std::size_t at) {
    while (at < bytes.size) {
        const void* ff = std::memchr(bytes.data + at, 0xFF, bytes.size - at);
        if (!ff) return bytes.size;
        at = std::size_t(static_cast<const unsigned char*>(ff) - bytes.data);
        if (!bytes.has(at, 2)) return bytes.size;
        const unsigned next = bytes.u8(at + 1);
        if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) return at;
        at += 2;
    }
    return bytes.size;
}

} // namespace

bool isJpeg(const ByteView& bytes) { return bytes.startsWith("\xFF\xD8", 2); }

std::string jpegProblem(const ByteView& bytes) {
    const std::string truncated = "truncated JPEG file: it ends before its end-of-image marker";
    uint64_t width = 0, height = 0;
    std::size_t at = 2;
    for (;;) {
        // Bytes before a marker that are not one are skipped, as are the 0xFF
        // that may pad one.
        while (at < bytes.size && bytes.data[at] != 0xFF) ++at;
        while (at < bytes.size && bytes.data[at] == 0xFF) ++at;
        if (at >= bytes.size) return truncated;
        const unsigned marker = bytes.data[at++];
        if (marker == endOfImage) break;
        if (standsAlone(marker)) continue;
        if (!bytes.has(at, 2)) return truncated;
        const std::size_t length = bytes.be16(at);
        if (length < 2) return "corrupt JPEG file: a segment of " + std::to_string(length) + " bytes";
        if (!bytes.has(at, length)) return truncated;
        if (isFrameHeader(marker) && width == 0 && length >= 8) {
            height = bytes.be16(at + 3);
            width = bytes.be16(at + 5);
        }
        at += length;
        if (marker == startOfScan) at = skipScan(bytes, at);
    }
    if (width == 0) return {}; // no frame header: left for the image reader to refuse
    if (std::string problem = imageSizeProblem(width, height); !problem.empty()) return problem;
    return fileSizeProblem(width, height, bytes.size, jpegPixelsPerByte);
}

} // namespace decodetool
