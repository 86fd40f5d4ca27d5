#pragma once

// Turns arbitrary bytes into facade calls and checks what comes back. Shared
// by the libFuzzer target fuzz_facade and the test that replays its corpus
// and the inputs that once failed (tests/threads/FuzzReplayTest.cpp).
//
// Input layout (little-endian; missing bytes read as 0):
//   0      flags: bits 0-1 facade (scan-line, hybrid, HMM, unknown algorithm),
//          bit 2 colour, bit 3 through a view (else the packed overload),
//          bit 4 fillRunInfo, bit 5 rows repeat the first row's pixels,
//          bits 6-7 curvature: 0, -1 (every angle), 30, or the bytes 10-13
//   1-2    width, modulo 1025     3-4   height, modulo 769
//   5-6    cropWidth, modulo width + 2 (so also width and width + 1)
//   7      expected type, a signed byte (outside 0..3: no preference)
//   8-9    rowOffset, signed      10-13 curvature, a float's bits
//   14     extra row stride of a view, modulo 8
//   15..   pixel bytes, repeated to fill the frame (grey: one per pixel,
//          colour: four per pixel, the fourth ignored; a view takes r, g, b)
//
// The checks: a valid reading is a well-formed number of its type with a
// correct check digit; a frame the facade must refuse gives the reset
// result; an HMM facade's grey path stays reset; a decode through a view with
// a padded stride equals the packed decode of the same pixels.

#include "api/VexoBarcodeDecoder.h"
#include "image/KiroPixel.h"
#include "synth/Symbol.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fuzzinput {

// The model files the HMM facades of the harness load.
struct FacadeModels {
    std::string templates;
    std::string blurModel;
};

class FacadeFuzzer {
public:
    explicit FacadeFuzzer(const FacadeModels& models)
        : facades_{std::make_unique<VexoBarcodeDecoder>(DECODE_SCANLINE, "", "", 0),
                   std::make_unique<VexoBarcodeDecoder>(DECODE_HYBRID, models.templates.c_str(),
                                                        models.blurModel.c_str(), 0),
                   std::make_unique<VexoBarcodeDecoder>(DECODE_HMM, models.templates.c_str(),
                                                        models.blurModel.c_str(), 0),
                   std::make_unique<VexoBarcodeDecoder>(static_cast<DecodeAlgorithm>(7), "", "", 0)} {}

    // Runs one input; returns what went wrong, or an empty string.
    std::string run(const uint8_t* data, std::size_t size);
    // The result of the packed decode of the last run.
    const DecodeResult& lastResult() const { return last_; }

private:
    DecodeResult last_;
    std::unique_ptr<VexoBarcodeDecoder> facades_[4];
};

namespace detail {

struct Bytes {
    const uint8_t* data;
    std::size_t size;
    uint8_t at(std::size_t i) const { return i < size ? data[i] : 0; }
    uint16_t u16(std::size_t i) const { return uint16_t(at(i) | at(i + 1) << 8); }
    uint32_t u32(std::size_t i) const { return uint32_t(u16(i)) | uint32_t(u16(i + 2)) << 16; }
};

inline bool allDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Why a reading reported as valid is not one, or an empty string.
inline std::string checkValidReading(const DecodeResult& r) {
    if (!r.valid) return "";
    const std::string& s = r.barcode;
    if (!allDigits(s)) return "valid reading with non-digits: '" + s + "'";
    std::size_t expectedLength = 0;
    std::string checked = s;
    switch (r.bcType) {
    case BCT_EAN13:
        expectedLength = 13;
        break;
    case BCT_UPCA:
        expectedLength = 12;
        break;
    case BCT_EAN8:
        expectedLength = 8;
        break;
    case BCT_UPCE:
        expectedLength = 8;
        checked = s.size() == 8 ? synth::expandUpce(s) : "";
        if (checked.empty()) return "valid UPC-E reading that does not expand: " + s;
        break;
    default:
        return "valid reading of type " + std::to_string(r.bcType);
    }
    if (s.size() != expectedLength) return "valid reading of the wrong length: " + s;
    if (synth::checkDigit(checked.substr(0, checked.size() - 1)) != checked.back() - '0')
        return "valid reading with a wrong check digit: " + s;
    return "";
}

inline bool isReset(const DecodeResult& r) {
    DecodeResult reset;
    reset.reset();
    return !r.valid && r.barcode == reset.barcode && r.bcType == reset.bcType && !r.promising &&
           !r.hasBounds && r.runInfos.empty();
}

inline bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

inline bool sameResult(const DecodeResult& a, const DecodeResult& b) {
    if (a.valid != b.valid || a.barcode != b.barcode || !sameBits(a.score, b.score) ||
        !sameBits(a.probability, b.probability) || !sameBits(a.leftPos, b.leftPos) ||
        !sameBits(a.rightPos, b.rightPos) || a.bcType != b.bcType || a.promising != b.promising ||
        a.hasBounds != b.hasBounds || a.usedWholeImageWidth != b.usedWholeImageWidth ||
        a.runInfos.size() != b.runInfos.size())
        return false;
    for (std::size_t i = 0; i < a.runInfos.size(); ++i)
        if (a.runInfos[i].decision != b.runInfos[i].decision ||
            !sameBits(a.runInfos[i].blur, b.runInfos[i].blur))
            return false;
    return true;
}

} // namespace detail

inline std::string FacadeFuzzer::run(const uint8_t* data, std::size_t size) {
    using namespace detail;
    const Bytes in{data, size};
    const uint8_t flags = in.at(0);
    const int which = flags & 3;
    const bool colour = flags & 4, throughView = flags & 8, fillRunInfo = flags & 16, repeatRow = flags & 32;
    const unsigned width = in.u16(1) % 1025u;
    const unsigned height = in.u16(3) % 769u;
    const unsigned cropWidth = in.u16(5) % (width + 2u);
    const BCTypes type = static_cast<BCTypes>(int8_t(in.at(7)));
    const short rowOffset = static_cast<short>(in.u16(8));
    float curvature = 0.0f;
    switch (flags >> 6) {
    case 1:
        curvature = -1.0f;
        break;
    case 2:
        curvature = 30.0f;
        break;
    case 3: {
        const uint32_t bits = in.u32(10);
        std::memcpy(&curvature, &bits, sizeof curvature);
        break;
    }
    default:
        break;
    }
    const unsigned extraStride = in.at(14) % 8u;

    constexpr std::size_t header = 15;
    const Bytes pixels{size > header ? data + header : nullptr, size > header ? size - header : 0};
    const unsigned channels = colour ? 4 : 1;
    const std::size_t rowBytes = std::size_t(width) * channels;
    std::vector<uint8_t> packed(rowBytes * height + 1); // never empty, so its data is never null
    for (std::size_t i = 0; i + 1 < packed.size(); ++i) {
        const std::size_t source = repeatRow && rowBytes ? i % rowBytes : i;
        packed[i] = pixels.size ? pixels.data[source % pixels.size] : 0;
    }

    VexoBarcodeDecoder& facade = *facades_[which];
    DecodeResult packedResult;
    if (colour)
        facade.decode(packed.data(), width, height, cropWidth, packedResult, type, rowOffset, curvature,
                      fillRunInfo);
    else
        facade.decodeGray(packed.data(), width, height, cropWidth, packedResult, type, rowOffset, curvature,
                          fillRunInfo);

    last_ = packedResult;
    std::string fault = checkValidReading(packedResult);
    if (!fault.empty()) return fault;
    const bool refused = width == 0 || height == 0 || cropWidth >= width || which == 3;
    if (refused && !isReset(packedResult)) return "a refused frame gave a result: " + packedResult.barcode;
    if (!colour && which != 0 && !isReset(packedResult)) return "an HMM facade read a grey frame";
    if (!throughView) return "";

    // The same pixels in a buffer of a wider stride, padded with a value that
    // must never be read.
    const uint32_t stride = width + extraStride;
    DecodeResult viewResult;
    if (colour) {
        std::vector<KiroRGB> buffer(std::size_t(stride) * height + 1, KiroRGB{77, 11, 200});
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const uint8_t* p = &packed[(std::size_t(y) * width + x) * 4];
                buffer[std::size_t(y) * stride + x] = KiroRGB{p[0], p[1], p[2]};
            }
        const KiroImageView<KiroRGB> view(width, height, stride, buffer.data());
        facade.decode(&view, cropWidth, viewResult, type, rowOffset, curvature, fillRunInfo);
    } else {
        std::vector<uint8_t> buffer(std::size_t(stride) * height + 1, 0xC3);
        for (unsigned y = 0; y < height; ++y)
            std::memcpy(&buffer[std::size_t(y) * stride], &packed[std::size_t(y) * width], width);
        const KiroImageView<unsigned char> view(width, height, stride, buffer.data());
        facade.decode(&view, cropWidth, viewResult, type, rowOffset, curvature, fillRunInfo);
    }
    if (!sameResult(packedResult, viewResult))
        return "a view of stride " + std::to_string(stride) + " read '" + viewResult.barcode +
               "' where the packed frame read '" + packedResult.barcode + "'";
    return "";
}

} // namespace fuzzinput
