#include "decode/GifDecoder.h"

#include <array>
#include <cstdint>

namespace decodetool {

namespace {

constexpr unsigned extension = 0x21;
constexpr unsigned graphicControl = 0xF9;
constexpr unsigned imageDescriptor = 0x2C;
constexpr unsigned maxCodes = 4096; // codes of at most 12 bits

struct ColourTable {
    std::size_t start = 0; // where its r, g, b triples start in the file
    unsigned count = 0;
};

ColourTable tableAt(std::size_t start, unsigned flags) {
    return {start, flags & 0x80 ? 2u << (flags & 7) : 0u};
}

// The bytes of a run of sub-blocks, one after another, as a stream of bits
// taken from the low end of each byte first. Past the terminator (or the
// file's end) nothing more comes.
class SubBlockBits {
public:
    SubBlockBits(const ByteView& bytes, std::size_t at) : bytes(bytes), at(at) {}

    // The next `count` bits (at most 12), or -1 once the data have ended.
    int take(unsigned count) {
        while (held < count) {
            const int byte = nextByte();
            if (byte < 0) return -1;
            bits |= uint32_t(byte) << held;
            held += 8;
        }
        const int value = int(bits & ((1u << count) - 1));
        bits >>= count;
        held -= count;
        return value;
    }

private:
    int nextByte() {
        if (left == 0) {
            if (ended || !bytes.has(at, 1) || bytes.u8(at) == 0) {
                ended = true;
                return -1;
            }
            left = bytes.u8(at++);
        }
        if (!bytes.has(at, 1)) {
            ended = true;
            return -1;
        }
        --left;
        return int(bytes.u8(at++));
    }

    const ByteView& bytes;
    std::size_t at;
    unsigned left = 0;
    bool ended = false;
    uint32_t bits = 0;
    unsigned held = 0;
};

// The frame's rectangle on the canvas, filled row by row, or in the four
// passes of an interlaced frame.
class FrameWriter {
public:
    FrameWriter(LoadedImage& image, const ByteView& bytes, ColourTable table, int transparent, uint32_t left,
                uint32_t top, uint32_t width, uint32_t height, bool interlaced)
        : image(image), bytes(bytes), table(table), transparent(transparent), left(left), top(top),
          width(width), height(height), pass(interlaced ? 0 : 4), lastPass(interlaced ? 4 : 5) {
        nextPass();
    }

    bool full() const { return row >= height; }

    void write(unsigned index) {
        if (full()) return;
        unsigned char* pixel = &image.pixels[(std::size_t(top + row) * image.width + left + column) * 3];
        const bool shown = int(index) != transparent && index < table.count;
        for (int c = 0; c < 3; ++c)
            pixel[c] = shown ? static_cast<unsigned char>(bytes.u8(table.start + 3 * index + c)) : 0;
        if (++column < width) return;
        column = 0;
        row += step;
        if (row >= height) nextPass();
    }

private:
    // Passes 0 to 3 are an interlaced frame's (every eighth row from row 0,
    // then from row 4, every fourth from row 2, every second from row 1);
    // pass 4 is every row in order.
    void nextPass() {
        static constexpr uint32_t starts[] = {0, 4, 2, 1, 0}, steps[] = {8, 8, 4, 2, 1};
        while (width > 0 && pass < lastPass) {
            const unsigned at = pass++;
            if (starts[at] < height) {
                row = starts[at];
                step = steps[at];
                return;
            }
        }
        row = height;
    }

    LoadedImage& image;
    const ByteView& bytes;
    ColourTable table;
    int transparent;
    uint32_t left, top, width, height;
    unsigned pass, lastPass;
    uint32_t row = 0, column = 0, step = 1;
};

// The string table of an LZW stream: each code is a shorter one's string
// and one index more.
class LzwTable {
public:
    explicit LzwTable(unsigned minimumSize) : minimumSize(minimumSize), clear(1u << minimumSize) { reset(); }

    unsigned clearCode() const { return clear; }
    unsigned endCode() const { return clear + 1; }
    unsigned nextCode() const { return next; }
    unsigned codeSize() const { return size; }

    void reset() {
        next = clear + 2;
        size = minimumSize + 1;
        for (unsigned i = 0; i < clear; ++i) {
            prefix[i] = uint16_t(maxCodes);
            first[i] = suffix[i] = uint8_t(i);
            length[i] = 1;
        }
    }
    // Adds the string of `code` followed by `index`, once there is room.
    void add(unsigned code, unsigned index) {
        if (next >= maxCodes) return;
        prefix[next] = uint16_t(code);
        suffix[next] = uint8_t(index);
        first[next] = first[code];
        length[next] = uint16_t(length[code] + 1);
        ++next;
        if (next == (1u << size) && size < 12) ++size;
    }
    unsigned firstIndex(unsigned code) const { return first[code]; }

    // Writes the indices of `code`'s string, first to last.
    void emit(unsigned code, FrameWriter& writer) {
        const unsigned count = length[code];
        for (unsigned i = count; i > 0; --i) {
            stack[i - 1] = suffix[code];
            code = prefix[code];
        }
        for (unsigned i = 0; i < count && !writer.full(); ++i) writer.write(stack[i]);
    }

private:
    unsigned minimumSize, clear;
    unsigned next = 0, size = 0;
    std::array<uint16_t, maxCodes> prefix{};
    std::array<uint16_t, maxCodes> length{};
    std::array<uint8_t, maxCodes> suffix{}, first{};
    std::array<uint8_t, maxCodes> stack{};
};

// Decodes the LZW codes of a frame's sub-blocks into `writer`; false with
// the problem in `error` on a code the table cannot have yet.
bool decodeLzw(SubBlockBits& bits, unsigned minimumSize, FrameWriter& writer, std::string& error) {
    LzwTable table(minimumSize);
    int previous = -1;
    while (!writer.full()) {
        const int read = bits.take(table.codeSize());
        if (read < 0) return true; // the data ended without an end code: what came stays
        const unsigned code = unsigned(read);
        if (code == table.clearCode()) {
            table.reset();
            previous = -1;
            continue;
        }
        if (code == table.endCode()) return true;
        if (previous < 0 && code < table.clearCode()) {
            table.emit(code, writer);
        } else if (previous >= 0 && code < table.nextCode()) {
            table.emit(code, writer);
            table.add(unsigned(previous), table.firstIndex(code));
        } else if (previous >= 0 && code == table.nextCode() && code < maxCodes) {
            table.add(unsigned(previous), table.firstIndex(unsigned(previous)));
            table.emit(code, writer);
        } else {
            error = "corrupt GIF file: an LZW code not yet in its table";
            return false;
        }
        previous = int(code);
    }
    return true;
}

// Past the sub-blocks that start at `at` and their terminator.
std::size_t skipSubBlocks(const ByteView& bytes, std::size_t at) {
    while (bytes.has(at, 1) && bytes.u8(at) != 0) at += 1 + bytes.u8(at);
    return at + 1;
}

void fill(LoadedImage& image, const ByteView& bytes, ColourTable global, unsigned background) {
    if (background == 0 || background >= global.count) return; // left black
    const std::size_t at = global.start + 3 * background;
    for (std::size_t i = 0; i < image.pixels.size(); i += 3)
        for (int c = 0; c < 3; ++c) image.pixels[i + c] = static_cast<unsigned char>(bytes.u8(at + c));
}

} // namespace

std::optional<LoadedImage> decodeGif(const ByteView& bytes, std::string& error) {
    LoadedImage image;
    image.width = bytes.le16(6);
    image.height = bytes.le16(8);
    image.channels = 3;
    const ColourTable global = tableAt(13, bytes.u8(10));
    int transparent = -1;

    for (std::size_t at = global.start + 3 * std::size_t(global.count); bytes.has(at, 1);) {
        const unsigned block = bytes.u8(at);
        if (block == extension) {
            if (bytes.u8(at + 1) == graphicControl && bytes.u8(at + 2) == 4)
                transparent = bytes.u8(at + 3) & 1 ? int(bytes.u8(at + 6)) : -1;
            at = skipSubBlocks(bytes, at + 2);
            continue;
        }
        if (block != imageDescriptor) break;
        if (!bytes.has(at, 11)) break;
        const uint32_t left = bytes.le16(at + 1), top = bytes.le16(at + 3);
        const uint32_t width = bytes.le16(at + 5), height = bytes.le16(at + 7);
        if (left + width > image.width || top + height > image.height) {
            error = "corrupt GIF file: its first frame lies outside its image";
            return std::nullopt;
        }
        const unsigned flags = bytes.u8(at + 9);
        const ColourTable local = tableAt(at + 10, flags);
        const ColourTable table = local.count ? local : global;
        if (table.count == 0) {
            error = "corrupt GIF file: no colour table";
            return std::nullopt;
        }
        const std::size_t data = local.start + 3 * std::size_t(local.count);
        const unsigned minimumSize = bytes.u8(data);
        if (!bytes.has(data, 1) || minimumSize < 1 || minimumSize > 8) {
            error = "corrupt GIF file: an LZW code size of " + std::to_string(minimumSize);
            return std::nullopt;
        }
        image.pixels.assign(std::size_t(image.width) * image.height * 3, 0);
        fill(image, bytes, global, bytes.u8(11));
        FrameWriter writer(image, bytes, table, transparent, left, top, width, height, flags & 0x40);
        SubBlockBits bits(bytes, data + 1);
        if (!decodeLzw(bits, minimumSize, writer, error)) return std::nullopt;
        return image;
    }
    error = "corrupt GIF file: no image before its end";
    return std::nullopt;
}

} // namespace decodetool
