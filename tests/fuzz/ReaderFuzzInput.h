#pragma once

// Turns arbitrary bytes into frames for vexo::Reader and checks what it
// reads. Shared by the libFuzzer target fuzz_reader and the test that
// replays its corpus and the inputs that once failed
// (tests/vexo/ReaderFuzzReplayTest.cpp).
//
// Input layout (little-endian; missing bytes read as 0):
//   0      bits 0-1 algorithm (scan-line, hybrid, HMM, scan-line),
//          bit 2 plain mode (else scan), bits 3-4 pixel format (grey, RGB,
//          RGBA, BGRA), bits 5-6 curvature (0, every angle, 30 degrees, 0)
//   1      bits 0-1 formats asked for (all, EAN-13, UPC-E and EAN-8,
//          UPC-A then EAN-13), bit 2 a buffer one byte too short,
//          bits 3-4 the quarter turns that stand the frame upright,
//          bits 6-7 rows between the centre row and a plain band
//          (0, -20, 20, 60)
//   2-3    width, modulo 641    4-5 height, modulo 481 (0 is refused)
//   6      bytes of padding after each row, modulo 16
//   7..    pixel bytes, repeated to fill the frame
//
// The checks: a view that does not fit its buffer is refused with
// std::invalid_argument, and one that fits is taken; every barcode read is
// valid, of a format asked for, a well-formed number of that format with a
// correct check digit, of a confidence between 0 and 1, and read on a line
// inside the frame; plain mode reads at most one; and the same pixels laid out another
// way (packed rows instead of padded ones, or another channel order) read
// the same, which a value left over from the last frame, or a read of a
// row's padding, would break. Each buffer ends where its last row does, so
// that a read past the frame is an AddressSanitizer report.

#include "FuzzChecks.h"

#include "vexo/Reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace fuzzinput {

class ReaderFuzzer {
public:
    // Runs one input; returns what went wrong, or an empty string.
    std::string run(const uint8_t* data, std::size_t size);
    // What the last run read.
    const std::vector<vexo::Barcode>& lastRead() const { return last_; }

private:
    vexo::Reader& reader(int algorithm, bool plain, int curvature, int formats, int rowOffset);

    std::map<std::tuple<int, bool, int, int, int>, std::unique_ptr<vexo::Reader>> readers_;
    std::vector<vexo::Barcode> last_;
};

namespace readerdetail {

inline std::vector<vexo::Format> formatsOf(int choice) {
    using vexo::Format;
    switch (choice) {
    case 1:
        return {Format::EAN13};
    case 2:
        return {Format::UPCE, Format::EAN8};
    case 3:
        return {Format::UPCA, Format::EAN13};
    default:
        return {};
    }
}

// Why a barcode is not a valid number of its format, or an empty string.
inline std::string checkNumber(const vexo::Barcode& b) {
    if (!b.valid) return "an invalid barcode in the list: " + b.text;
    return numberProblem(b.text, int(b.format)); // Format counts the types as BCTypes does
}

inline bool inFrame(const vexo::Point& p, int width, int height) {
    return p.x >= 0.0f && p.x <= float(width) && p.y >= 0.0f && p.y <= float(height);
}

inline std::string checkBarcode(const vexo::Barcode& b, const std::vector<vexo::Format>& asked, int width,
                                int height) {
    std::string fault = checkNumber(b);
    if (!fault.empty()) return fault;
    bool wanted = asked.empty();
    for (vexo::Format f : asked) wanted = wanted || f == b.format;
    if (!wanted) return std::string("a ") + vexo::formatName(b.format) + " that was not asked for";
    if (!(b.confidence >= 0.0f && b.confidence <= 1.0f))
        return "a confidence of " + std::to_string(b.confidence);
    // The line read lies in the frame; the box drawn round the bars may
    // reach past it where the bars do.
    for (const vexo::Point& p : {b.start, b.end})
        if (!inFrame(p, width, height))
            return "a barcode read at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                   ") outside the frame";
    for (const vexo::Point& p : b.corners)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return "a corner that is not a number";
    return "";
}

inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool samePoint(const vexo::Point& a, const vexo::Point& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y);
}

inline bool sameBarcodes(const std::vector<vexo::Barcode>& a, const std::vector<vexo::Barcode>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const vexo::Barcode &x = a[i], &y = b[i];
        if (x.format != y.format || x.text != y.text || x.valid != y.valid ||
            !sameBits(x.confidence, y.confidence) || !samePoint(x.start, y.start) ||
            !samePoint(x.end, y.end) || x.hasCorners != y.hasCorners || x.blurred != y.blurred)
            return false;
        for (std::size_t k = 0; k < 4; ++k)
            if (!samePoint(x.corners[k], y.corners[k])) return false;
    }
    return true;
}

// A frame's pixels in one layout: r, g, b (or grey) of each pixel, laid out
// as `format` with `padding` bytes after each row but the last, filled with
// `fill`.
inline std::vector<uint8_t> layOut(const std::vector<uint8_t>& rgb, int width, int height,
                                   vexo::PixelFormat format, int padding, uint8_t fill) {
    const int bpp = vexo::bytesPerPixel(format);
    const std::size_t stride = std::size_t(width) * bpp + padding;
    std::vector<uint8_t> out(stride * (height - 1) + std::size_t(width) * bpp, fill);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(std::size_t(y) * width + x) * 3];
            uint8_t* q = &out[y * stride + std::size_t(x) * bpp];
            switch (format) {
            case vexo::PixelFormat::Grey:
                q[0] = p[0];
                break;
            case vexo::PixelFormat::RGB:
                std::memcpy(q, p, 3);
                break;
            case vexo::PixelFormat::RGBA:
                std::memcpy(q, p, 3);
                q[3] = fill;
                break;
            case vexo::PixelFormat::BGRA:
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = fill;
                break;
            }
        }
    return out;
}

// Reads `bytes` through a view of exactly their size, a frame that turns
// `rotation` degrees to stand upright.
inline std::vector<vexo::Barcode> readExact(vexo::Reader& reader, int rotation,
                                            const std::vector<uint8_t>& bytes, int width, int height,
                                            vexo::PixelFormat format, int padding) {
    const auto exact = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    const std::ptrdiff_t stride = std::ptrdiff_t(width) * vexo::bytesPerPixel(format) + padding;
    return reader.read(vexo::ImageView(exact.get(), bytes.size(), width, height, format, stride), rotation);
}

} // namespace readerdetail

inline vexo::Reader& ReaderFuzzer::reader(int algorithm, bool plain, int curvature, int formats,
                                          int rowOffset) {
    const auto key = std::make_tuple(algorithm, plain, curvature, formats, rowOffset);
    // Readers of the HMM algorithms hold their models: a few dozen at most.
    if (readers_.size() >= 24 && !readers_.count(key)) readers_.clear();
    std::unique_ptr<vexo::Reader>& r = readers_[key];
    if (!r) {
        vexo::ReaderOptions o;
        o.algorithm = algorithm == 1   ? vexo::Algorithm::Hybrid
                      : algorithm == 2 ? vexo::Algorithm::HMM
                                       : vexo::Algorithm::ScanLine;
        o.mode = plain ? vexo::Mode::Plain : vexo::Mode::Scan;
        o.curvature = curvature == 1 ? -1.0f : curvature == 2 ? 30.0f : 0.0f;
        o.formats = readerdetail::formatsOf(formats);
        o.rowOffset = rowOffset;
        r = std::make_unique<vexo::Reader>(o);
    }
    return *r;
}

inline std::string ReaderFuzzer::run(const uint8_t* data, std::size_t size) {
    using namespace readerdetail;
    last_.clear();
    const Bytes in{data, size};
    const uint8_t flags = in.at(0), more = in.at(1);
    const int algorithm = flags & 3, curvature = (flags >> 5) & 3, formats = more & 3;
    const bool plain = flags & 4, shortBuffer = more & 4;
    const int rotation = 90 * ((more >> 3) & 3);
    const auto format = static_cast<vexo::PixelFormat>((flags >> 3) & 3);
    const int offsets[] = {0, -20, 20, 60};
    const int rowOffset = plain ? offsets[more >> 6] : 0;
    const int width = in.u16(2) % 641, height = in.u16(4) % 481, padding = in.at(6) % 16;

    constexpr std::size_t header = 7;
    const Bytes pixels{size > header ? data + header : nullptr, size > header ? size - header : 0};
    if (width == 0 || height == 0) {
        const uint8_t one[4] = {};
        try {
            (void)vexo::ImageView(one, sizeof one, width, height, format);
            return "a view of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels was taken";
        } catch (const std::invalid_argument&) {
            return "";
        }
    }
    // r, g, b of every pixel (a grey frame takes r), from the input's bytes.
    std::vector<uint8_t> rgb(std::size_t(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = pixels.size ? pixels.data[(format == vexo::PixelFormat::Grey ? i / 3 : i) % pixels.size] : 0;
    if (format == vexo::PixelFormat::Grey)
        for (std::size_t i = 0; i < rgb.size(); i += 3) rgb[i + 1] = rgb[i + 2] = rgb[i];

    const std::vector<uint8_t> frame = layOut(rgb, width, height, format, padding, 0xA5);
    if (shortBuffer) {
        try {
            (void)vexo::ImageView(frame.data(), frame.size() - 1, width, height, format,
                                  std::ptrdiff_t(width) * vexo::bytesPerPixel(format) + padding);
            return "a view one byte longer than its buffer was taken";
        } catch (const std::invalid_argument&) {
        }
    }
    vexo::Reader& r = reader(algorithm, plain, curvature, formats, rowOffset);
    last_ = readExact(r, rotation, frame, width, height, format, padding);
    if (plain && last_.size() > 1) return "plain mode read " + std::to_string(last_.size()) + " barcodes";
    for (const vexo::Barcode& b : last_) {
        const std::string fault = checkBarcode(b, formatsOf(formats), width, height);
        if (!fault.empty()) return fault;
    }

    // The same pixels laid out another way: a padded frame packed, a packed
    // colour frame in another channel order.
    if (format == vexo::PixelFormat::Grey && padding == 0) return "";
    const vexo::PixelFormat other = padding > 0                         ? format
                                    : format == vexo::PixelFormat::RGB  ? vexo::PixelFormat::BGRA
                                    : format == vexo::PixelFormat::BGRA ? vexo::PixelFormat::RGBA
                                                                        : vexo::PixelFormat::RGB;
    const std::vector<vexo::Barcode> again =
        readExact(r, rotation, layOut(rgb, width, height, other, 0, 0x5A), width, height, other, 0);
    if (!sameBarcodes(last_, again))
        return "the same pixels read " + std::to_string(last_.size()) + " barcodes in one layout and " +
               std::to_string(again.size()) + " in another" +
               (last_.empty() || again.empty() || last_[0].text == again[0].text
                    ? std::string()
                    : " ('" + last_[0].text + "' and '" + again[0].text + "')");
    return "";
}

} // namespace fuzzinput
