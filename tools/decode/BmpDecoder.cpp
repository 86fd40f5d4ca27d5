/*
 * Turns the rows of an uncompressed BMP into top-down RGB. decodeBmp checks the pixel format and
 * the length of the data, sizes the output, and hands over to decodeIndexed, which looks colours
 * up in a table, or to decodeColour, which takes them from the pixel itself. Those two index the
 * rows without bounds checks of their own, so the checks must come first.
 */
#include "decode/BmpDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace decodetool {

namespace {

using Palette = std::array<std::array<unsigned char, 3>, 256>;

// One colour channel of a pixel, as its mask gives it: the masked bits,
// widened to eight by repeating them (5 bits abcde give abcdeabc) or
// narrowed to their top eight.
class Channel {
public:
    // The loops use up the parameter, which hides the member of the same name; the member keeps
    // the full mask. The mask 0x7E0 gives shift 5 and 6 bits.
    explicit Channel(uint32_t mask) : mask(mask) {
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        while (mask) {
            bits += mask & 1;
            mask >>= 1;
        }
    }
    bool valid() const { return bits > 0; }

    unsigned char operator()(uint32_t pixel) const {
        uint32_t value = (pixel & mask) >> shift;
        // Ten bits lose their lowest two.
        if (bits >= 8) return static_cast<unsigned char>(value >> (bits - 8));
        uint32_t wide = 0;
        // Five bits are repeated twice into ten, and the shift by 2 leaves the top eight: 16
        // becomes 528, then 132, and 31 becomes 255. With no bits this loop would not end, so
        // callers must check valid() first.
        for (int filled = 0; filled < 8; filled += bits) wide = wide << bits | value;
        return static_cast<unsigned char>(wide >> (wideBits() - 8));
    }

private:
    // The least multiple of `bits` that reaches 8, matching what the loop above fills: 9 for 3
    // bits, 10 for 5.
    int wideBits() const { return (8 + bits - 1) / bits * bits; }

    uint32_t mask;
    int shift = 0;
    int bits = 0;
};

// Sizes the table by the gap between the info header and the pixels, not by the header's colour
// count. With a 40-byte header and pixels at 118, the gap of 64 bytes holds 16 entries. Entries
// past `count` keep the caller's values.
bool readPalette(const ByteView& bytes, const BmpHeader& header, Palette& palette, std::string& error) {
    const std::size_t start = header.paletteStart(), entry = header.paletteEntryBytes();
    const std::size_t room = header.pixelsOffset > start ? (header.pixelsOffset - start) / entry : 0;
    const std::size_t count = std::min<std::size_t>(room, 256);
    if (count == 0 || !bytes.has(start, count * entry)) {
        error = "corrupt BMP file: no colour table";
        return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = start + i * entry;
        // The file stores blue, green, red; the palette holds red first.
        palette[i] = {static_cast<unsigned char>(bytes.u8(at + 2)),
                      static_cast<unsigned char>(bytes.u8(at + 1)), static_cast<unsigned char>(bytes.u8(at))};
    }
    return true;
}

// The colour index of pixel `x` of a row of 1, 4 or 8 bits a pixel, the
// highest bits of a byte first.
unsigned indexAt(const unsigned char* row, uint64_t x, uint32_t bits) {
    if (bits == 8) return row[x];
    // With 1 bit a pixel, pixel 10 is in byte 1, shifted down by 5. With 4 bits, even pixels are
    // the high half of the byte.
    const uint64_t perByte = 8 / bits;
    const unsigned shift = unsigned(8 - bits * (x % perByte + 1));
    return (row[x / perByte] >> shift) & ((1u << bits) - 1);
}

bool decodeIndexed(const ByteView& bytes, const BmpHeader& header, LoadedImage& image, std::string& error) {
    // Zeroed, so an index without an entry gives black; indices have at most 8 bits and so stay
    // inside the 256 entries.
    Palette palette{};
    if (!readPalette(bytes, header, palette, error)) return false;
    for (uint64_t y = 0; y < header.height; ++y) {
        const unsigned char* row = bytes.data + header.pixelsOffset + y * header.rowBytes();
        // Rows are stored bottom first unless topDown: of three rows, the first one read goes to
        // output row 2.
        unsigned char* out =
            image.pixels.data() + (header.topDown ? y : header.height - 1 - y) * header.width * 3;
        for (uint64_t x = 0; x < header.width; ++x, out += 3) {
            const auto& colour = palette[indexAt(row, x, header.bitsPerPixel)];
            std::copy(colour.begin(), colour.end(), out);
        }
    }
    return true;
}

bool decodeColour(const ByteView& bytes, const BmpHeader& header, LoadedImage& image, std::string& error) {
    const Channel red(header.redMask), green(header.greenMask), blue(header.blueMask);
    // 24-bit pixels are exempt because their bytes are copied directly and the masks go unused.
    if (header.bitsPerPixel != 24 && !(red.valid() && green.valid() && blue.valid())) {
        error = "corrupt BMP file: a colour mask with no bits";
        return false;
    }
    const uint64_t pixelBytes = header.bitsPerPixel / 8;
    for (uint64_t y = 0; y < header.height; ++y) {
        // Each row starts from rowBytes(), which includes the padding to 4 bytes; running `in` on
        // from the previous row would drift.
        const unsigned char* in = bytes.data + header.pixelsOffset + y * header.rowBytes();
        unsigned char* out =
            image.pixels.data() + (header.topDown ? y : header.height - 1 - y) * header.width * 3;
        for (uint64_t x = 0; x < header.width; ++x, in += pixelBytes, out += 3) {
            if (pixelBytes == 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                continue;
            }
            uint32_t pixel = 0;
            // Pixels are little-endian, so the last byte goes in first and ends up highest: the
            // bytes 34 12 make 0x1234.
            for (uint64_t i = pixelBytes; i > 0; --i) pixel = pixel << 8 | in[i - 1];
            out[0] = red(pixel);
            out[1] = green(pixel);
            out[2] = blue(pixel);
        }
    }
    return true;
}

} // namespace

std::optional<LoadedImage> decodeBmp(const ByteView& bytes, const BmpHeader& header, std::string& error) {
    const uint32_t bits = header.bitsPerPixel;
    const bool indexed = bits == 1 || bits == 4 || bits == 8;
    const bool colour = bits == 16 || bits == 24 || bits == 32;
    // Masks make sense only for pixels that hold colours, so bit fields with an indexed size are
    // refused.
    if (header.width == 0 || !(indexed || colour) ||
        (header.compression == BmpHeader::bitfields && !colour)) {
        error = "corrupt BMP file: " + std::to_string(bits) + " bits a pixel";
        return std::nullopt;
    }
    // Covers every row with its padding, so that the decoders' reads stay inside the file.
    if (!bytes.has(header.pixelsOffset, header.rowBytes() * header.height)) {
        error = "truncated BMP file: it ends before its last row";
        return std::nullopt;
    }
    LoadedImage image;
    image.width = uint32_t(header.width);
    image.height = uint32_t(header.height);
    image.channels = 3;
    // Three bytes a pixel for indexed files too, since the palette is resolved while decoding.
    image.pixels.resize(std::size_t(header.width * header.height * 3));
    const bool done =
        indexed ? decodeIndexed(bytes, header, image, error) : decodeColour(bytes, header, image, error);
    // The helper has already put the reason in `error`; the partly filled image is dropped.
    if (!done) return std::nullopt;
    return image;
}

} // namespace decodetool
