#include "decode/BmpHeader.h"

#include "decode/ImageLimits.h"

namespace decodetool {

namespace {

// An RLE pair codes at most 255 pixels in two bytes, so an image whose every
// pixel is coded has at most 127.5 pixels a byte. The format lets a file skip
// pixels (a jump, an early end) and so leave them undefined: a file that
// leaves most of its image so is refused with the hostile ones.
constexpr uint64_t rlePixelsPerByte = 128;

// Bit fields follow a 40- or 56-byte info header and lie inside a larger
// one; without them 16-bit pixels are 5-5-5 and 32-bit ones 8-8-8.
void readMasks(const ByteView& bytes, BmpHeader& header) {
    if (header.compression == BmpHeader::bitfields) {
        header.redMask = bytes.le32(54);
        header.greenMask = bytes.le32(58);
        header.blueMask = bytes.le32(62);
    } else if (header.bitsPerPixel == 16) {
        header.redMask = 31u << 10;
        header.greenMask = 31u << 5;
        header.blueMask = 31u;
    } else if (header.bitsPerPixel == 32) {
        header.redMask = 0xFFu << 16;
        header.greenMask = 0xFFu << 8;
        header.blueMask = 0xFFu;
    }
}

} // namespace

bool isBmp(const ByteView& bytes) {
    return bytes.startsWith("BM", 2);
}

std::optional<BmpHeader> readBmpHeader(const ByteView& bytes, std::string& error) {
    if (!bytes.has(0, 18)) {
        error = "truncated BMP file: it ends inside its header";
        return std::nullopt;
    }
    BmpHeader header;
    header.pixelsOffset = bytes.le32(10);
    header.infoSize = bytes.le32(14);
    if (!header.knownInfoSize()) return header;
    if (!bytes.has(14, header.infoSize)) {
        error = "truncated BMP file: it ends inside its header";
        return std::nullopt;
    }
    if (header.infoSize == 12) {
        header.width = bytes.le16(18);
        header.height = bytes.le16(20);
        header.bitsPerPixel = bytes.le16(24);
        return header;
    }
    const int32_t width = int32_t(bytes.le32(18));
    const int32_t height = int32_t(bytes.le32(22));
    // A negative width is no image; it reads as one too large to take.
    header.width = width < 0 ? uint64_t(1) << 32 : uint64_t(width);
    header.topDown = height < 0;
    header.height = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    header.bitsPerPixel = bytes.le16(28);
    header.compression = bytes.le32(30);
    header.coloursUsed = bytes.le32(46);
    readMasks(bytes, header);
    return header;
}

std::string bmpProblem(const ByteView& bytes, const BmpHeader& header) {
    if (!header.knownInfoSize()) return {};
    if (std::string problem = imageSizeProblem(header.width, header.height); !problem.empty()) return problem;
    const uint64_t present = header.pixelsOffset < bytes.size ? bytes.size - header.pixelsOffset : 0;
    if (header.isRle()) return fileSizeProblem(header.width, header.height, present, rlePixelsPerByte);
    if (header.compression != BmpHeader::rgb && header.compression != BmpHeader::bitfields) return {};

    const uint64_t needed = header.rowBytes() * header.height;
    if (present >= needed) return {};
    return "truncated BMP file: " + std::to_string(present) + " of " + std::to_string(needed) +
           " bytes of pixels";
}

} // namespace decodetool
