// The decoders behind decodeImage: libpng's transformations give the same
// 8-bit pixels for every layout of one image (interlaced, 16-bit, palette);
// the GIF reader puts an interlaced, transparent first frame where its
// descriptor says; the BMP reader reads every pixel size the format has;
// and a JPEG whose Huffman table claims more codes than there can be is a
// clear error from the tool.
#include "ToolRunner.h"
#include "decode/ImageLoad.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// `count` bytes of `value`, low first; past its four, zeros.
void appendLe(Bytes& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(i < 4 ? (unsigned char)(value >> (8 * i)) : 0);
}

// ---- PNG -------------------------------------------------------------------

struct PngLayout {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
};

// Writes a 13 x 9 image of `channels` 8-bit samples (`pixels`) with libpng in
// `layout`: 16-bit samples repeat each byte, a palette holds every colour
// (with the alpha of its first four when interlaced).
Bytes writePng(const PngLayout& layout, const std::vector<unsigned char>& pixels, int channels) {
    const int width = 13, height = 9;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, layout.bitDepth, layout.colourType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<Bytes> rows(height);
    const bool alpha = layout.colourType & PNG_COLOR_MASK_ALPHA;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &pixels[std::size_t((y * width + x) * channels)];
            if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
                palette.push_back({p[0], p[1], p[2]});
                rows[y].push_back((unsigned char)(palette.size() - 1));
                continue;
            }
            for (int c = 0; c < channels + (alpha ? 1 : 0); ++c) {
                const unsigned char v = c < channels ? p[c] : (unsigned char)(x * 19);
                for (int b = 0; b < layout.bitDepth / 8; ++b) rows[y].push_back(v);
            }
        }
    }
    if (!palette.empty()) {
        // Only the first 256 colours fit; the image below has fewer.
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
        const png_byte alpha[] = {0, 128, 255, 7};
        if (layout.interlaced) png_set_tRNS(png, info, alpha, 4, nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(ImageDecoders, PngLayoutsGiveTheSamePixels) {
    std::vector<unsigned char> grey, rgb;
    for (int i = 0; i < 13 * 9; ++i) {
        grey.push_back((unsigned char)(i * 7 + 3));
        for (int c = 0; c < 3; ++c) rgb.push_back((unsigned char)(i * (c + 2) + 50 * c));
    }
    const PngLayout layouts[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey interlaced", PNG_COLOR_TYPE_GRAY, 8, true},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, false},
        {"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, true},
        {"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"palette with transparency, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true},
    };
    for (const PngLayout& layout : layouts) {
        const int channels = layout.colourType & PNG_COLOR_MASK_COLOR ? 3 : 1;
        const std::vector<unsigned char>& expected = channels == 3 ? rgb : grey;
        std::string error;
        const auto image = decodetool::decodeImage(writePng(layout, expected, channels), error);
        ASSERT_TRUE(image) << layout.name << ": " << error;
        EXPECT_EQ(image->width, 13u) << layout.name;
        EXPECT_EQ(image->height, 9u) << layout.name;
        EXPECT_EQ(image->channels, channels) << layout.name;
        EXPECT_EQ(image->pixels, expected) << layout.name;
    }
}

// A PNG whose chunk CRC is wrong is refused in libpng's words.
TEST(ImageDecoders, PngWithABadCrcIsRefused) {
    Bytes png = writePng({"grey", PNG_COLOR_TYPE_GRAY, 8, false}, std::vector<unsigned char>(13 * 9, 9), 1);
    png[8 + 8 + 13] ^= 1; // the IHDR chunk's CRC
    std::string error;
    EXPECT_FALSE(decodetool::decodeImage(png, error));
    EXPECT_EQ(error.rfind("corrupt PNG file: IHDR: CRC error", 0), 0u) << error;
}

// ---- GIF -------------------------------------------------------------------

// LZW codes of 3 bits for a 4-colour frame: a clear code before each pair of
// indices keeps the table, and so the code size, from growing.
Bytes lzwData(const std::vector<unsigned>& indices) {
    std::vector<unsigned> codes;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(indices[i]);
    }
    codes.push_back(5);
    Bytes packed;
    uint32_t bits = 0, held = 0;
    for (unsigned code : codes) {
        bits |= code << held;
        held += 3;
        for (; held >= 8; held -= 8, bits >>= 8) packed.push_back((unsigned char)bits);
    }
    if (held) packed.push_back((unsigned char)bits);
    Bytes blocks = {2}; // the minimum code size
    for (std::size_t at = 0; at < packed.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
        blocks.push_back((unsigned char)n);
        blocks.insert(blocks.end(), packed.begin() + std::ptrdiff_t(at),
                      packed.begin() + std::ptrdiff_t(at + n));
    }
    blocks.push_back(0);
    return blocks;
}

// A 6 x 5 canvas with background index `background` and a 4 x 4 frame at
// (1, 1) whose indices, in the order the file stores them, are `stored`.
Bytes gif(const std::vector<unsigned>& stored, bool interlaced, int transparent, unsigned background) {
    Bytes file = {'G', 'I', 'F', '8', '9', 'a'};
    appendLe(file, 6, 2);
    appendLe(file, 5, 2);
    file.insert(file.end(), {0x81, (unsigned char)background, 0});
    file.insert(file.end(), {10, 20, 30, 200, 100, 50, 0, 255, 0, 250, 250, 250}); // 4 colours
    if (transparent >= 0) file.insert(file.end(), {0x21, 0xF9, 4, 1, 0, 0, (unsigned char)transparent, 0});
    file.push_back(0x2C);
    for (uint32_t v : {1, 1, 4, 4}) appendLe(file, v, 2);
    file.push_back(interlaced ? 0x40 : 0);
    const Bytes data = lzwData(stored);
    file.insert(file.end(), data.begin(), data.end());
    file.push_back(0x3B);
    return file;
}

TEST(ImageDecoders, GifFramesLandWhereTheirDescriptorSays) {
    // Frame rows top to bottom; interlaced, they are stored as rows 0, 2, 1, 3.
    const std::vector<unsigned> rows[] = {{0, 1, 2, 3}, {1, 1, 1, 1}, {2, 3, 2, 3}, {3, 0, 0, 3}};
    std::vector<unsigned> inOrder, interlacedOrder;
    for (int r : {0, 1, 2, 3}) inOrder.insert(inOrder.end(), rows[r].begin(), rows[r].end());
    for (int r : {0, 2, 1, 3}) interlacedOrder.insert(interlacedOrder.end(), rows[r].begin(), rows[r].end());
    const unsigned char colours[4][3] = {{10, 20, 30}, {200, 100, 50}, {0, 255, 0}, {250, 250, 250}};

    const struct {
        const char* name;
        Bytes file;
        int transparent;
        const unsigned char* background; // outside the frame
    } cases[] = {
        {"in order", gif(inOrder, false, -1, 0), -1, nullptr},
        {"interlaced", gif(interlacedOrder, true, -1, 0), -1, nullptr},
        {"transparent 3, background 1", gif(inOrder, false, 3, 1), 3, colours[1]},
    };
    const unsigned char black[3] = {0, 0, 0};
    for (const auto& c : cases) {
        std::string error;
        const auto image = decodetool::decodeImage(c.file, error);
        ASSERT_TRUE(image) << c.name << ": " << error;
        ASSERT_EQ(image->width, 6u);
        ASSERT_EQ(image->height, 5u);
        ASSERT_EQ(image->channels, 3);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                const bool inFrame = x >= 1 && x < 5 && y >= 1 && y < 5;
                const unsigned index = inFrame ? rows[y - 1][x - 1] : 0;
                const unsigned char* want = !inFrame ? (c.background ? c.background : black)
                                            : int(index) == c.transparent ? black
                                                                          : colours[index];
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(image->pixels[std::size_t((y * 6 + x) * 3 + ch)], want[ch])
                        << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(ImageDecoders, GifCodesOutsideTheTableAreRefused) {
    Bytes file = gif({0, 1, 2, 3}, false, -1, 0);
    // The frame's data (past the screen, its table and the descriptor): 3-bit
    // codes clear (4), 0, 1, clear, ...; its second code becomes 7, which no
    // table has yet.
    const std::size_t data = 13 + 12 + 10 + 2;
    ASSERT_EQ(file[data - 2], 2u); // the minimum code size
    file[data] = (unsigned char)((file[data] & ~0x38u) | 7u << 3);
    std::string error;
    EXPECT_FALSE(decodetool::decodeImage(file, error));
    EXPECT_EQ(error, "corrupt GIF file: an LZW code not yet in its table");
}

// ---- BMP -------------------------------------------------------------------

// An uncompressed 3 x 2 BMP of `bits` bits a pixel whose rows (bottom first,
// unpadded) are `rows`, with a 4-colour table, or bit fields `masks`.
Bytes bmp(int bits, const std::vector<Bytes>& rows, const std::vector<uint32_t>& masks = {}) {
    const bool indexed = bits <= 8;
    const uint32_t extra = indexed ? 16 : uint32_t(masks.size() * 4);
    const uint32_t offset = 14 + 40 + extra;
    Bytes file = {'B', 'M'};
    appendLe(file, 0, 8);
    appendLe(file, offset, 4);
    appendLe(file, 40, 4);
    appendLe(file, 3, 4);
    appendLe(file, 2, 4);
    appendLe(file, 1, 2);
    appendLe(file, uint32_t(bits), 2);
    appendLe(file, masks.empty() ? 0 : 3, 4);
    appendLe(file, 0, 20);
    if (indexed) file.insert(file.end(), {0, 0, 0, 0, 200, 85, 10, 0, 30, 170, 90, 0, 255, 254, 253, 0});
    for (uint32_t mask : masks) appendLe(file, mask, 4);
    for (Bytes row : rows) {
        row.resize((row.size() + 3) / 4 * 4, 0);
        file.insert(file.end(), row.begin(), row.end());
    }
    return file;
}

TEST(ImageDecoders, BmpPixelSizesReadAlike) {
    // Top row: colours 1, 2, 3; bottom row: 3, 0, 1 (the table's b, g, r).
    const Bytes expected = {10, 85, 200, 90, 170, 30, 253, 254, 255, 253, 254, 255, 0, 0, 0, 10, 85, 200};
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"8-bit", bmp(8, {{3, 0, 1}, {1, 2, 3}})},
        {"4-bit", bmp(4, {{0x30, 0x10}, {0x12, 0x30}})},
        {"24-bit",
         bmp(24, {{255, 254, 253, 0, 0, 0, 200, 85, 10}, {200, 85, 10, 30, 170, 90, 255, 254, 253}})},
        {"32-bit", bmp(32, {{255, 254, 253, 9, 0, 0, 0, 9, 200, 85, 10, 9},
                            {200, 85, 10, 9, 30, 170, 90, 9, 255, 254, 253, 9}})},
        // r, g, b in the top, middle and low bytes of the first three of four
        {"32-bit bit fields", bmp(32,
                                  {{0, 255, 254, 253, 0, 0, 0, 0, 0, 200, 85, 10},
                                   {0, 200, 85, 10, 0, 30, 170, 90, 0, 255, 254, 253}},
                                  {0xFF000000u, 0xFF0000u, 0xFF00u})},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto image = decodetool::decodeImage(c.file, error);
        ASSERT_TRUE(image) << c.name << ": " << error;
        EXPECT_EQ(image->channels, 3) << c.name;
        EXPECT_EQ(image->pixels, expected) << c.name;
    }
}

// 16-bit pixels widen each channel by repeating its bits: 5-6-5 bit fields
// and the 5-5-5 default.
TEST(ImageDecoders, Bmp16BitChannelsWidenToEightBits) {
    // 0xF800 | 0x07E0 | 0x001F: all ones; 0b10000 10000 10000 (5-5-5): 0x4210.
    const Bytes fields = bmp(16, {{0xFF, 0xFF, 0, 0, 0x1F, 0}, {0xE0, 0x07, 0, 0xF8, 0x41, 0x08}},
                             {0xF800u, 0x07E0u, 0x001Fu});
    const Bytes fiveFiveFive = bmp(16, {{0x10, 0x42, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}});
    std::string error;
    const auto a = decodetool::decodeImage(fields, error);
    ASSERT_TRUE(a) << error;
    // Top: green only, red only, 0b00001 000010 00001; bottom: white, black, blue.
    EXPECT_EQ(a->pixels, (Bytes{0, 255, 0, 255, 0, 0, 8, 8, 8, 255, 255, 255, 0, 0, 0, 0, 0, 255}));
    const auto b = decodetool::decodeImage(fiveFiveFive, error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(std::vector<unsigned char>(b->pixels.begin() + 9, b->pixels.begin() + 12),
              (Bytes{132, 132, 132}));
}

// ---- JPEG ------------------------------------------------------------------

// The first Huffman table of this copy of ean13.jpg declares codes whose
// counts add up to 262, more than the 256 a table can hold.
TEST(ImageDecoders, JpegWithTooManyHuffmanCodesIsAnError) {
    tooltest::ScratchDir scratch;
    const std::string file =
        std::string(VEXO_SOURCE_DIR) + "/tests/fuzz/regressions/image/jpeg-dht-counts-over-256";
    const tooltest::RunResult run =
        tooltest::runTool("vexo-decode", {"--algorithm", "scanline", file}, scratch.root());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("corrupt JPEG file: Bogus Huffman table definition"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace
