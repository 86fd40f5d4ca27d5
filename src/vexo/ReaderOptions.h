#pragma once

// How a vexo::Reader reads.

#include "vexo/Barcode.h"

#include <string>
#include <vector>

namespace vexo {

enum class Algorithm {
    ScanLine, // the scan-line decoder alone: sharp frames, no model files
    Hybrid,   // the scan-line decoder, and the HMM decoder for blurred frames
    HMM,      // the HMM decoder alone
};

enum class Mode {
    Scan,  // find every barcode in the frame, at any angle and place
    Plain, // decode one band across the frame's centre row (a viewfinder's line)
};

struct ReaderOptions {
    Algorithm algorithm = Algorithm::Hybrid;
    Mode mode = Mode::Scan;
    // The HMM decoder's model files; empty for the library's default models.
    std::string templateModelPath;
    std::string blurModelPath;
    // The camera profile: 0 for a phone camera, 1 for a fixed-focus
    // (iPhone 3G-like) one.
    int deviceProfile = 0;
    // The types read; empty for all four. The first one is tried first.
    std::vector<Format> formats;
    // A label round a can or bottle: the degrees of the cylinder the bars
    // cover, 0 for a flat label, below 0 to try every angle.
    float curvature = 0.0f;
    // Plain mode: rows between the frame's centre row and the band.
    int rowOffset = 0;
};

} // namespace vexo
