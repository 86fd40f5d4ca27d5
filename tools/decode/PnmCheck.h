#pragma once
// The header of a binary PGM (P5) or PPM (P6) file, read so that a short or
// hostile file is refused before any pixel buffer exists.

#include "decode/ByteView.h"

#include <cstdint>
#include <string>

namespace decodetool {

struct PnmHeader {
    bool colour = false; // PPM: three samples a pixel
    uint64_t width = 0;
    uint64_t height = 0;
    uint64_t maxValue = 0;
    std::size_t pixelsStart = 0;

    // Two bytes a sample (high first) past a maximum value of 255.
    uint64_t sampleBytes() const { return maxValue > 255 ? 2 : 1; }
};

bool isPnm(const ByteView& bytes);

// The header's numbers: white space and '#' comments between them, and one
// byte (the white space after the last number) before the pixels.
PnmHeader readPnmHeader(const ByteView& bytes);

// Empty when the file's header is sound and its pixels are all there, else
// the problem ("truncated PGM file: 100 of 256000000 bytes of pixels").
std::string pnmProblem(const ByteView& bytes);

} // namespace decodetool
