#pragma once

#include "scanline/BarcodeDecodeOptions.h"
#include "scanline/BarcodeEncodingsAndPatches.h"
#include "scanline/PositionEncodings.h"
#include "symbology/SymbologyTables.h"

#include <array>

// The patterns that digit matching compares a row strip with, rendered once
// with the options' blur and geometry: every character code, the centre
// guard, and per type and position the codes allowed there.
struct DigitPatterns {
    explicit DigitPatterns(const BarcodeDecodeOptions& options);
    DigitPatterns(const DigitPatterns&) = delete;
    DigitPatterns& operator=(const DigitPatterns&) = delete;

    std::array<BarcodeEncodingsAndPatches<float>, numEncodings> digitPatches; // entry k renders allEncodings[k]
    BarcodeEncodingsAndPatches<float> middlePatch;                             // centre guard, markers dropped
    std::array<std::array<PositionEncodings, 12>, 3> positionEncodings;        // [type][position - 1]
};
