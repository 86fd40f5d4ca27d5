#pragma once
// One frame as every reader gets it: the grey plane (what this library's
// reader, its scan-line decoder, zbar and zxing-cpp read) and the colour
// plane (what the facade's hybrid and HMM decoders read), with the numbers
// that count as reading it.

#include "image/KiroPixel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace compare {

struct CompareFrame {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> gray;         // one byte per pixel, rows packed
    std::vector<KiroRGB> colour;       // r, g, b per pixel, rows packed
    std::vector<std::string> expected; // GTIN-13 forms (see Gtin.h); empty without a barcode
    std::string group;                 // the row of the table it counts in (a folder, a blur level)
    std::string name;                  // where it came from, for messages

    // Fills the grey plane from the colour plane (0.299 R + 0.587 G + 0.114 B,
    // rounded).
    void makeGray();
};

} // namespace compare
