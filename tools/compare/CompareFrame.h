#pragma once
// One frame as every reader gets it: the grey plane (what the scan-line
// decoder, zbar and zxing-cpp read) and the colour plane (what the hybrid and
// HMM decoders read), with the full number it holds.

#include "image/KiroPixel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace compare {

struct CompareFrame {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> gray;   // one byte per pixel, rows packed
    std::vector<KiroRGB> colour; // r, g, b per pixel, rows packed
    std::string expected;        // full number (see Readings.h); empty without a barcode
    std::string name;            // where it came from, for messages

    // Fills the grey plane from the colour plane (0.299 R + 0.587 G + 0.114 B,
    // rounded).
    void makeGray();
};

} // namespace compare
