#include "decode/PngCheck.h"

#include "decode/ImageLimits.h"

#include <algorithm>
#include <cstdint>

namespace decodetool {

namespace {

// Deflate codes at most 258 bytes in two bits (a match of the longest length
// at the nearest distance), so its data expand at most 1032 times, plus
// a few bytes for the smallest stream.
constexpr uint64_t deflateRatio = 1032;

struct PngHeader {
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t bitsPerPixel = 1;
};

uint64_t samplesPerPixel(uint32_t colourType) {
    switch (colourType) {
    case 2: return 3; // RGB
    case 4: return 2; // grey and alpha
    case 6: return 4; // RGBA
    default: return 1; // grey, or an index into the palette
    }
}

std::string chunkName(const ByteView& bytes, std::size_t at) {
    std::string name;
    for (std::size_t i = 0; i < 4; ++i) {
        const unsigned c = bytes.u8(at + i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return "a";
        name += char(c);
    }
    return "its " + name;
}

// The fewest bytes of filtered rows the image can have once inflated:
// a filter byte and the packed pixels of each row.
uint64_t leastRawBytes(const PngHeader& header) {
    return header.height * (1 + header.width * header.bitsPerPixel / 8);
}

} // namespace

bool isPng(const ByteView& bytes) { return bytes.startsWith("\x89PNG\r\n\x1a\n", 8); }

std::string pngProblem(const ByteView& bytes) {
    PngHeader header;
    bool haveHeader = false;
    uint64_t compressed = 0;
    for (std::size_t at = 8;;) {
        if (!bytes.has(at, 8)) return "truncated PNG file: it ends before its IEND chunk";
        const uint64_t length = bytes.be32(at);
        if (!bytes.has(at + 8, length + 4)) return "truncated PNG file: it ends inside " + chunkName(bytes, at + 4) + " chunk";
        const uint32_t type = bytes.be32(at + 4);
        if (type == ByteView::fourCc("IHDR") && !haveHeader && length >= 13) {
            header.width = bytes.be32(at + 8);
            header.height = bytes.be32(at + 12);
            header.bitsPerPixel = std::max<uint64_t>(1, bytes.u8(at + 16) * samplesPerPixel(bytes.u8(at + 17)));
            haveHeader = true;
        }
        if (type == ByteView::fourCc("IDAT")) compressed += length;
        if (type == ByteView::fourCc("IEND")) break;
        at += 12 + length;
    }
    if (!haveHeader) return {}; // left for the image reader to refuse
    if (std::string problem = imageSizeProblem(header.width, header.height); !problem.empty()) return problem;
    if (leastRawBytes(header) <= deflateRatio * (compressed + 1)) return {};
    return tooLargeForFile(header.width, header.height, bytes.size);
}

} // namespace decodetool
