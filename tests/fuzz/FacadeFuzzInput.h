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
// correct check digit; every field of a result stays in its range (a type of
// BCTypes, a probability of at most 1, an extent that is a fraction of the
// width, a report only when one was asked for); a frame the facade must
// refuse gives the reset result; the HMM facade reads a grey frame as the
// colour frame whose three channels hold its grey values; a decode through a
// view with a padded stride equals the packed decode of the same pixels. The
// view's buffer ends where its last row does, so a read past the frame is an
// AddressSanitizer report, and its padding holds a value that no packed frame
// of the input does, so a read of the padding shows as a different result.

#include "FuzzChecks.h"

#include "api/VexoBarcodeDecoder.h"
#include "image/KiroPixel.h"

#include <algorithm>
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

// Why a reading reported as valid is not one, or an empty string.
inline std::string checkValidReading(const DecodeResult& r) {
    return r.valid ? numberProblem(r.barcode, r.bcType) : "";
}

// Why a result's fields are out of their range, or an empty string.
inline std::string checkFields(const DecodeResult& r, bool reportAsked) {
    if (r.bcType < BCT_NONE || r.bcType > BCT_UPCE) return "a result of type " + std::to_string(r.bcType);
    if (r.valid && r.bcType == BCT_NONE) return "a valid reading without a type";
    if (std::isnan(r.probability) || r.probability > 1.0f)
        return "a probability of " + std::to_string(r.probability);
    if (r.valid && !std::isfinite(r.score)) return "a valid reading of score " + std::to_string(r.score);
    if (r.hasBounds && !(r.leftPos >= 0.0f && r.leftPos <= r.rightPos && r.rightPos <= 1.0f))
        return "an extent of " + std::to_string(r.leftPos) + " to " + std::to_string(r.rightPos);
    if (!reportAsked && !r.runInfos.empty()) return "a per-type report that was not asked for";
    for (const BCTypeRunInfo& info : r.runInfos)
        if (info.bcType < BCT_NONE || info.bcType > BCT_UPCE || info.decision < -1 || info.decision > 1)
            return "a per-type report line of type " + std::to_string(info.bcType) + " and decision " +
                   std::to_string(info.decision);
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

// A grey value that no pixel of the frame holds, or 0xC3 when each does.
inline uint8_t unusedValue(const std::vector<uint8_t>& pixels) {
    bool seen[256] = {};
    for (uint8_t v : pixels) seen[v] = true;
    for (int v = 0xC3; v < 0xC3 + 256; ++v)
        if (!seen[v % 256]) return uint8_t(v % 256);
    return 0xC3;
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
    if (fault.empty()) fault = checkFields(packedResult, fillRunInfo);
    if (!fault.empty()) return fault;
    const bool refused = width == 0 || height == 0 || cropWidth >= width || which == 3;
    if (refused && !isReset(packedResult)) return "a refused frame gave a result: " + packedResult.barcode;
    if (refused) return "";

    if (!colour && which == 2) {
        // The HMM algorithm takes a grey frame as the luminance of a colour
        // one, and the luminance of three equal channels is their value.
        std::vector<uint8_t> rgba(std::size_t(width) * height * 4);
        for (std::size_t i = 0; i + 1 < packed.size(); ++i) std::memset(&rgba[4 * i], packed[i], 4);
        DecodeResult colourResult;
        facade.decode(rgba.data(), width, height, cropWidth, colourResult, type, rowOffset, curvature,
                      fillRunInfo);
        if (!sameResult(packedResult, colourResult))
            return "the HMM facade read '" + packedResult.barcode + "' in a grey frame and '" +
                   colourResult.barcode + "' in the same frame in colour";
    }
    if (!throughView) return "";

    // The same pixels in a buffer of a wider stride, padded with a value that
    // no pixel of the frame holds where there is one (else any), and ending
    // with the frame's last pixel.
    const uint32_t stride = width + extraStride;
    const std::size_t viewSize = std::size_t(stride) * (height - 1) + width;
    DecodeResult viewResult;
    if (colour) {
        const auto buffer = std::make_unique<KiroRGB[]>(viewSize);
        std::fill_n(buffer.get(), viewSize, KiroRGB{77, 11, 200});
        for (unsigned y = 0; y < height; ++y)
            for (unsigned x = 0; x < width; ++x) {
                const uint8_t* p = &packed[(std::size_t(y) * width + x) * 4];
                buffer[std::size_t(y) * stride + x] = KiroRGB{p[0], p[1], p[2]};
            }
        const KiroImageView<KiroRGB> view(width, height, stride, buffer.get());
        facade.decode(&view, cropWidth, viewResult, type, rowOffset, curvature, fillRunInfo);
    } else {
        const auto buffer = std::make_unique<uint8_t[]>(viewSize);
        std::fill_n(buffer.get(), viewSize, unusedValue(packed));
        for (unsigned y = 0; y < height; ++y)
            std::memcpy(&buffer[std::size_t(y) * stride], &packed[std::size_t(y) * width], width);
        const KiroImageView<unsigned char> view(width, height, stride, buffer.get());
        facade.decode(&view, cropWidth, viewResult, type, rowOffset, curvature, fillRunInfo);
    }
    if (!sameResult(packedResult, viewResult))
        return "a view of stride " + std::to_string(stride) + " read '" + viewResult.barcode +
               "' where the packed frame read '" + packedResult.barcode + "'";
    return "";
}

} // namespace fuzzinput
