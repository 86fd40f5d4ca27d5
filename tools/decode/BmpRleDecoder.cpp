#include "decode/BmpRleDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace decodetool {

namespace {

struct Colour {
    unsigned char r = 0, g = 0, b = 0;
};

// The image being written, row by row from the bottom unless top-down, with
// every write outside it dropped.
class RleCanvas {
public:
    RleCanvas(const BmpHeader& header, const std::array<Colour, 256>& palette)
        : width(header.width), height(header.height), topDown(header.topDown), palette(palette) {
        image.width = uint32_t(width);
        image.height = uint32_t(height);
        image.channels = 3;
        image.pixels.resize(std::size_t(width * height * 3));
        for (std::size_t i = 0; i < image.pixels.size(); i += 3) put(i, palette[0]);
    }

    void write(unsigned index) {
        if (x < width && y < height) put(std::size_t(((topDown ? y : height - 1 - y) * width + x) * 3), palette[index]);
        ++x;
    }
    void endLine() {
        x = 0;
        ++y;
    }
    void jump(unsigned right, unsigned down) {
        x += right;
        y += down;
    }
    // Whether every row has been reached: a file may end without its
    // end-of-bitmap mark once its last row is whole.
    bool filled() const { return y >= height || (y + 1 == height && x >= width); }
    LoadedImage take() { return std::move(image); }

private:
    void put(std::size_t at, const Colour& colour) {
        image.pixels[at] = colour.r;
        image.pixels[at + 1] = colour.g;
        image.pixels[at + 2] = colour.b;
    }

    uint64_t width, height;
    bool topDown;
    const std::array<Colour, 256>& palette;
    uint64_t x = 0, y = 0;
    LoadedImage image;
};

// The colour table between the info header and the pixels; indices past
// its end are black.
bool readPalette(const ByteView& bytes, const BmpHeader& header, std::array<Colour, 256>& palette,
                 std::string& error) {
    const std::size_t start = header.paletteStart();
    if (header.pixelsOffset < start + 4 || !bytes.has(start, 4)) {
        error = "corrupt BMP file: no colour table";
        return false;
    }
    const uint32_t room = (header.pixelsOffset - uint32_t(start)) / 4;
    const uint32_t stated = header.coloursUsed ? header.coloursUsed : 1u << header.bitsPerPixel;
    const uint32_t count = std::min({room, stated, 256u});
    for (uint32_t i = 0; i < count && bytes.has(start + 4 * i, 4); ++i) {
        const std::size_t at = start + 4 * i;
        palette[i] = {static_cast<unsigned char>(bytes.u8(at + 2)), static_cast<unsigned char>(bytes.u8(at + 1)),
                      static_cast<unsigned char>(bytes.u8(at))};
    }
    return true;
}

// The index of pixel `i` of a run or literal whose bytes start at `value`:
// a byte a pixel for RLE8, two pixels a byte (high nibble first) for RLE4.
unsigned pixelIndex(unsigned value, unsigned i, bool fourBit) {
    if (!fourBit) return value;
    return i % 2 == 0 ? value >> 4 : value & 15;
}

} // namespace

std::optional<LoadedImage> decodeBmpRle(const ByteView& bytes, const BmpHeader& header, std::string& error) {
    const bool fourBit = header.compression == BmpHeader::rle4;
    if (header.bitsPerPixel != (fourBit ? 4u : 8u)) {
        error = "corrupt BMP file: RLE" + std::string(fourBit ? "4" : "8") + " with " +
                std::to_string(header.bitsPerPixel) + " bits a pixel";
        return std::nullopt;
    }
    std::array<Colour, 256> palette{};
    if (!readPalette(bytes, header, palette, error)) return std::nullopt;

    RleCanvas canvas(header, palette);
    const std::string truncated = "truncated BMP file: its RLE data ends before its image does";
    for (std::size_t at = header.pixelsOffset; bytes.has(at, 2); at += 2) {
        const unsigned count = bytes.u8(at), value = bytes.u8(at + 1);
        if (count > 0) { // a run of one index, or of two alternating
            for (unsigned i = 0; i < count; ++i) canvas.write(pixelIndex(value, i, fourBit));
        } else if (value == 0) {
            canvas.endLine();
        } else if (value == 1) {
            return canvas.take();
        } else if (value == 2) {
            if (!bytes.has(at + 2, 2)) break;
            canvas.jump(bytes.u8(at + 2), bytes.u8(at + 3));
            at += 2;
        } else { // `value` literal indices, padded to an even number of bytes
            const std::size_t length = fourBit ? (value + 1) / 2 : value;
            const std::size_t padded = (length + 1) / 2 * 2;
            if (!bytes.has(at + 2, padded)) break;
            for (unsigned i = 0; i < value; ++i)
                canvas.write(pixelIndex(bytes.u8(at + 2 + (fourBit ? i / 2 : i)), i, fourBit));
            at += padded;
        }
    }
    if (canvas.filled()) return canvas.take();
    error = truncated;
    return std::nullopt;
}

} // namespace decodetool
