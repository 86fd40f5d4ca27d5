#pragma once

#include "image/KiroImage.h"
#include "symbology/SymbologyTables.h"

#include <array>
#include <cstdint>

// One character pattern and its rendered template. The template is the
// pattern drawn at moduleWidth pixels per module (0 = dark, 1 = light),
// flanked by what neighbouring characters show there, blurred, framed by a
// dark marker column on the left and a light one on the right, and
// normalised to zero mean and unit norm: its dot product with a strip
// prepared the same way is a correlation coefficient.
template <typename T>
struct BarcodeEncodingsAndPatches {
    std::array<uint8_t, 7> modules{}; // 1 = bar, 0 = space
    uint8_t filler = 0;
    uint16_t digit = 0xFFFF;        // 0xFFFF for the centre pattern
    uint16_t encodingType = 0xFFFF; // encoding set; 0xFFFF for the centre pattern
    KiroImage<T> patchImage;        // the drawing with its margins
    KiroImageView<T> patch;         // the finished template

    // Takes modules, digit and encoding set from a table record.
    void assign(const EncodingRecord& record);

    // Renders patch from modules: a Gaussian blur of kernelSize taps and
    // sigma, patchWidth module columns (7 x moduleWidth) plus the two markers,
    // patchHeight rows.
    void generateEncodedPatch(unsigned short kernelSize, float sigma, unsigned short patchWidth,
                              unsigned short moduleWidth, unsigned short patchHeight);
};
