// RLE-compressed BMP files, which stb does not read, are decoded by the
// tool's own reader: the same image written with RLE8, RLE4 and without
// compression reads the same, and a stream that ends early or runs outside
// its image is refused or clipped, never read past.
#include "decode/ImageLoad.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void appendLe(Bytes& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back((unsigned char)(value >> (8 * i)));
}

// A BMP of `bits` bits a pixel with four colours, whose pixel data
// (rows from the bottom) are `pixels`, compressed by `compression`.
Bytes bmp(int width, int height, int bits, uint32_t compression, const Bytes& pixels) {
    const uint32_t offset = 14 + 40 + 4 * 4;
    Bytes file = {'B', 'M'};
    appendLe(file, offset + uint32_t(pixels.size()), 4);
    appendLe(file, 0, 4);
    appendLe(file, offset, 4);
    appendLe(file, 40, 4);
    appendLe(file, uint32_t(width), 4);
    appendLe(file, uint32_t(height), 4);
    appendLe(file, 1, 2);
    appendLe(file, uint32_t(bits), 2);
    appendLe(file, compression, 4);
    appendLe(file, uint32_t(pixels.size()), 4);
    appendLe(file, 2835, 4);
    appendLe(file, 2835, 4);
    appendLe(file, 4, 4); // colours used
    appendLe(file, 0, 4);
    // Blue, green, red and a pad byte each; no two channels alike, so that
    // a swap of them shows.
    file.insert(file.end(), {0, 0, 0, 0, 200, 85, 10, 0, 30, 170, 90, 0, 255, 254, 253, 0});
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// The image, top row first:
//   3 3 0 3 3
//   0 1 2 3 0
//   1 1 2 2 2
// uncompressed (rows from the bottom, each padded to 4 bytes) and coded with
// runs, a literal (padded to an even length), a jump and ends of line.
const Bytes uncompressed = {1, 1, 2, 2, 2, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 3, 3, 0, 3, 3, 0, 0, 0};
const Bytes rle8 = {2, 1, 3, 2, 0, 0,             // bottom row: two runs, end of line
                    0, 5, 0, 1, 2, 3, 0, 0, 0, 0, // literal of five, padded; end of line
                    2, 3, 0, 2, 1, 0, 2, 3, 0, 0, // run, jump one right, run, end of line
                    0, 1};                        // end of bitmap
const Bytes rle4 = {2, 0x11, 3, 0x22, 0, 0,       // nibbles alternate in a run
                    0, 4, 0x01, 0x23, 0, 0,       // four literal nibbles, the last pixel left 0
                    2, 0x33, 0, 2, 1, 0, 2, 0x33, 0, 0, 0, 1};

TEST(BmpRle, ReadsAsTheUncompressedImage) {
    std::string error;
    const auto expected = decodetool::decodeImage(bmp(5, 3, 8, 0, uncompressed), error);
    ASSERT_TRUE(expected) << error;
    ASSERT_EQ(expected->pixels.size(), 5u * 3 * 3);
    EXPECT_EQ(expected->pixels[0], 253); // top left, red

    const Bytes withoutEnd(rle8.begin(), rle8.end() - 2); // its last row whole: no end-of-bitmap needed
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {{"rle8", bmp(5, 3, 8, 1, rle8)}, {"rle4", bmp(5, 3, 4, 2, rle4)},
                 {"rle8 without its end", bmp(5, 3, 8, 1, withoutEnd)}};
    for (const auto& c : cases) {
        const auto image = decodetool::decodeImage(c.file, error);
        ASSERT_TRUE(image) << c.name << ": " << error;
        EXPECT_EQ(image->width, expected->width) << c.name;
        EXPECT_EQ(image->height, expected->height) << c.name;
        EXPECT_EQ(image->channels, expected->channels) << c.name;
        EXPECT_EQ(image->pixels, expected->pixels) << c.name;
    }
}

TEST(BmpRle, RefusesStreamsThatEndEarlyAndClipsThoseThatRunOutside) {
    const Bytes cutInRow(rle8.begin(), rle8.begin() + 4);
    const Bytes cutInLiteral(rle8.begin(), rle8.begin() + 10);
    const std::string truncated = "truncated BMP file: its RLE data ends before its image does";
    const struct {
        const char* name;
        Bytes file;
        std::string error; // empty when the file reads
    } cases[] = {
        {"cut in a row", bmp(5, 3, 8, 1, cutInRow), truncated},
        {"cut in a literal", bmp(5, 3, 8, 1, cutInLiteral), truncated},
        {"no data", bmp(5, 3, 8, 1, {}), "image of 5 x 3 pixels is larger than its 0-byte file allows"},
        {"rle8 of 4-bit pixels", bmp(5, 3, 4, 1, rle8), "corrupt BMP file: RLE8 with 4 bits a pixel"},
        {"huge", bmp(16000, 16000, 8, 1, Bytes(100, 0)),
         "image of 16000 x 16000 pixels is larger than its 100-byte file allows"},
        {"runs past the row and the image", bmp(5, 3, 8, 1, {255, 1, 0, 2, 255, 255, 200, 2, 0, 5, 1, 1, 1, 1, 1, 0, 0, 1}),
         ""},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto image = decodetool::decodeImage(c.file, error);
        EXPECT_EQ(bool(image), c.error.empty()) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
        if (image) {
            EXPECT_EQ(image->pixels.size(), 5u * 3 * 3) << c.name;
        }
    }
}

} // namespace
