#pragma once
// The file and info headers of a BMP file: what the tools need to check a
// file's length and to decode its pixels.

#include "decode/ByteView.h"

#include <cstdint>
#include <optional>
#include <string>

namespace decodetool {

struct BmpHeader {
    static constexpr uint32_t rgb = 0;       // uncompressed
    static constexpr uint32_t rle8 = 1;      // runs of 8-bit colour indices
    static constexpr uint32_t rle4 = 2;      // runs of 4-bit colour indices
    static constexpr uint32_t bitfields = 3; // uncompressed, with channel masks

    uint32_t pixelsOffset = 0;
    uint32_t infoSize = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    bool topDown = false;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = rgb;
    uint32_t coloursUsed = 0;
    // Where red, green and blue lie in a 16- or 32-bit pixel: the file's
    // bit fields, or the format's defaults.
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;

    // The info header's size is one of the five the format has.
    bool knownInfoSize() const {
        return infoSize == 12 || infoSize == 40 || infoSize == 56 || infoSize == 108 || infoSize == 124;
    }
    bool isRle() const { return compression == rle8 || compression == rle4; }
    // Bytes of one row of uncompressed pixels, padded to 4 bytes.
    uint64_t rowBytes() const { return (width * bitsPerPixel + 31) / 32 * 4; }
    // Where the colour table starts, and the bytes of each of its entries.
    std::size_t paletteStart() const { return 14 + std::size_t(infoSize); }
    std::size_t paletteEntryBytes() const { return infoSize == 12 ? 3 : 4; }
};

bool isBmp(const ByteView& bytes);

// The header, or nothing with the problem in `error` when the file ends
// inside it. A kind of info header the format does not have is returned as
// found (with no size), for the reader to refuse.
std::optional<BmpHeader> readBmpHeader(const ByteView& bytes, std::string& error);

// Empty when an uncompressed file holds all its pixels, or an RLE file is
// no larger than its data can code, else the problem.
std::string bmpProblem(const ByteView& bytes, const BmpHeader& header);

} // namespace decodetool
