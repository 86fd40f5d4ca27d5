// The image reader checks the size of the image it decodes. A file is read
// once, so a file that changes while it is read (here a pipe whose writer
// sends a second, other image to a second reader) cannot pass the size check
// with one image and be decoded as another. A file cut short, or whose
// header claims more pixels than its size can hold, is refused before its
// pixels are allocated.
#include "decode/ImageLoad.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using Bytes = std::vector<unsigned char>;

std::string pgm(int width, int height) {
    return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
           std::string(std::size_t(width) * std::size_t(height), '\x80');
}

// Writes `first` to the first reader of the pipe, then `second` to a second
// reader if one opens it within a second.
void serve(const std::string& fifo, const std::string& first, const std::string& second) {
    for (const std::string* data : {&first, &second}) {
        int fd = -1;
        for (int tries = 0; tries < 100 && fd < 0; ++tries) {
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0 && errno == ENXIO)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            else if (fd < 0)
                return;
        }
        if (fd < 0) return;
        fcntl(fd, F_SETFL, 0); // blocking from here, so that the whole image goes
        for (std::size_t done = 0; done < data->size();) {
            const ssize_t n = write(fd, data->data() + done, data->size() - done);
            if (n <= 0) break;
            done += std::size_t(n);
        }
        close(fd);
    }
}

TEST(ImageLoad, DecodesTheImageWhoseSizeItChecked) {
    tooltest::ScratchDir scratch;
    const std::string fifo = scratch.path("frame.pgm");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer(serve, fifo, pgm(10, 10), pgm(70000, 1));
    std::string error;
    const auto image = decodetool::loadImage(fifo, error);
    writer.join();
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 10u);
    EXPECT_EQ(image->height, 10u);
}

Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// `count` bytes of `value`, low first; past its four, zeros.
void appendLe(Bytes& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(i < 4 ? (unsigned char)(value >> (8 * i)) : 0);
}
void appendBe(Bytes& bytes, uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bytes.push_back((unsigned char)(value >> (8 * i)));
}

tooltest::TestImage gradient(int channels) {
    tooltest::TestImage image{64, 48, channels, {}};
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            for (int c = 0; c < channels; ++c) image.pixels.push_back((unsigned char)(x * 4 + y + c * 50));
    return image;
}

// Whole files of each format read; cut short anywhere, even by two bytes
// (a PNG's IEND, a JPEG's end-of-image marker, a GIF frame's terminator, a
// BMP's last row padding), each is refused as truncated, by the tool too.
TEST(ImageLoad, RefusesEveryFormatCutShort) {
    tooltest::ScratchDir scratch;
    const struct {
        const char* name;
        int channels; // of the frame written
        const char* problem;
    } cases[] = {
        {"frame.png", 1, "truncated PNG file"}, {"frame.jpg", 1, "truncated JPEG file"},
        {"frame.bmp", 1, "truncated BMP file"}, {"frame.pgm", 1, "truncated PGM file"},
        {"frame.ppm", 3, "truncated PPM file"}, {"frame.gif", 1, "truncated GIF file"},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.path(c.name);
        // stb's JPEG writer shifts negative values, which the sanitizers
        // stop, so the JPEG frame is the one kept with the tests.
        const bool jpeg = std::string(c.name) == "frame.jpg";
        if (!jpeg) {
            ASSERT_TRUE(tooltest::writeImage(path, gradient(c.channels))) << c.name;
        }
        const Bytes whole =
            readBytes(jpeg ? std::string(VEXO_SOURCE_DIR) + "/tests/tools/data/ean13.jpg" : path);
        ASSERT_GT(whole.size(), 100u) << c.name;

        std::string error;
        ASSERT_TRUE(decodetool::decodeImage(whole, error)) << c.name << ": " << error;

        for (const std::size_t length : {whole.size() - 2, whole.size() / 2, std::size_t(40)}) {
            const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
            EXPECT_FALSE(decodetool::decodeImage(cut, error)) << c.name << " cut to " << length;
            EXPECT_EQ(error.rfind(c.problem, 0), 0u) << c.name << " cut to " << length << ": " << error;
        }
        const std::string cutPath = scratch.path(std::string("cut-") + c.name);
        ASSERT_TRUE(
            tooltest::writeFile(cutPath, std::string(whole.begin(), whole.begin() + whole.size() / 2)));
        const tooltest::RunResult run =
            tooltest::runTool("vexo-decode", {"--algorithm", "scanline", cutPath}, scratch.root());
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_NE(run.err.find(c.problem), std::string::npos) << run.err;
    }
}

Bytes pngChunk(const char* type, const Bytes& data) {
    Bytes chunk;
    appendBe(chunk, uint32_t(data.size()), 4);
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    appendBe(chunk, 0, 4); // the CRC, which no check here reads
    return chunk;
}

Bytes hugePng() {
    Bytes png = bytesOf("\x89PNG\r\n\x1a\n");
    Bytes header;
    appendBe(header, 16000, 4);
    appendBe(header, 16000, 4);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    for (const Bytes& chunk :
         {pngChunk("IHDR", header), pngChunk("IDAT", Bytes(40, 0)), pngChunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

Bytes hugeJpeg() {
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8};
    appendBe(jpeg, 16000, 2);
    appendBe(jpeg, 16000, 2);
    jpeg.insert(jpeg.end(), {1, 1, 0x11, 0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x55, 0x55, 0xFF, 0xD9});
    return jpeg;
}

// A 16000 x 16000 GIF whose first frame is `frameSide` pixels square.
Bytes hugeGif(uint32_t frameSide) {
    Bytes gif = bytesOf("GIF89a");
    appendLe(gif, 16000, 2);
    appendLe(gif, 16000, 2);
    gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, ','});
    appendLe(gif, 0, 4);
    appendLe(gif, frameSide, 2);
    appendLe(gif, frameSide, 2);
    gif.insert(gif.end(), {0, 2, 2, 0x4C, 0x01, 0, ';'}); // one pixel: clear, 0, end
    return gif;
}

Bytes hugeBmp() {
    Bytes bmp = bytesOf("BM");
    appendLe(bmp, 0, 4 + 4); // file size, reserved
    appendLe(bmp, 54, 4);
    appendLe(bmp, 40, 4);
    appendLe(bmp, 16000, 4);
    appendLe(bmp, 16000, 4);
    appendLe(bmp, 1, 2);
    appendLe(bmp, 24, 2);
    appendLe(bmp, 0, 4 * 6);
    bmp.resize(bmp.size() + 100, 0x80);
    return bmp;
}

Bytes hugeTga() {
    Bytes tga = {0, 0, 3}; // grey, uncompressed
    appendLe(tga, 0, 9);
    appendLe(tga, 16000, 2);
    appendLe(tga, 16000, 2);
    tga.insert(tga.end(), {8, 0});
    tga.resize(tga.size() + 100, 0x80);
    return tga;
}

// Headers that claim far more pixels than their files hold are refused from
// the header, before any pixel buffer: a file can no longer cost gigabytes.
TEST(ImageLoad, RefusesHeadersClaimingMorePixelsThanTheFileHolds) {
    Bytes shortPgm = bytesOf("P5\n16000 16000\n255\n");
    shortPgm.resize(shortPgm.size() + 100, 0x80);
    const struct {
        const char* name;
        Bytes bytes;
        std::string error;
    } cases[] = {
        {"pgm", shortPgm, "truncated PGM file: 100 of 256000000 bytes of pixels"},
        {"bmp", hugeBmp(), "truncated BMP file: 100 of 768000000 bytes of pixels"},
        {"png", hugePng(), "image of 16000 x 16000 pixels is larger than its 97-byte file allows"},
        {"jpeg", hugeJpeg(), "image of 16000 x 16000 pixels is larger than its 29-byte file allows"},
        {"gif", hugeGif(16000), "image of 16000 x 16000 pixels is larger than its 35-byte file allows"},
        {"gif frame", hugeGif(1),
         "GIF file whose first frame covers under a quarter of its 16000 x 16000 image"},
        {"tga", hugeTga(), "not an image file the tools read (PNG, JPEG, BMP, GIF, PGM or PPM)"},
        {"pgm side", bytesOf("P5 99999999999999999999 1 255\n"),
         "image of 1099511627776 x 1 pixels is too large (at most 65535 on a side and 256 megapixels)"},
        {"pgm maximum", bytesOf("P5 1 1 70000\n\x01\x02"), "PGM file with a maximum value over 65535"},
        {"plain pgm", bytesOf("P2 1 1 255\n7\n"),
         "PBM and plain-text PGM/PPM files are not supported; save it as binary PGM (P5) or PPM (P6)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(decodetool::decodeImage(c.bytes, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    std::string error;
    EXPECT_FALSE(decodetool::decodeImage({}, error));
    EXPECT_EQ(error, "empty file");
}

} // namespace
