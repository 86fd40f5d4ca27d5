#pragma once
// One row of pixels across a symbol, in template intensity units: the mean of
// the blurred module pattern over each pixel, plus sensor noise. Positions
// are read as the HMM decoder reads its signal: sample index u lies at the
// centre of pixel u, and values between samples are interpolated linearly
// (the decoder's four-fold linear resampling followed by the templates'
// linear interpolation gives the same values).

#include "synth/Random.h"

#include <cstdint>
#include <vector>

namespace train {

struct Degradation {
    double sigma = 0.5;           // point-spread sigma, modules
    double pixelsPerModule = 3.5; // module width in pixels
    double inkSpread = 0.0;       // bars wider by this fraction of a module
    double noise = 1.0;           // per-pixel noise sigma, template units
};

class PixelRow {
public:
    // Pixels covering the modules from `from` to `to` (module coordinates,
    // module k covers [k, k + 1); light outside the pattern), with a random
    // pixel phase.
    PixelRow(const std::vector<uint8_t>& modules, double from, double to, const Degradation& d,
             synth::Random& rng);

    // The sample index at a module position.
    double indexOf(double module) const;
    // The signal at a sample index, interpolated linearly (clamped to the row).
    float at(double index) const;
    int size() const { return int(values_.size()); }

private:
    double origin_ = 0;
    double spacing_ = 1;
    double phase_ = 0;
    std::vector<float> values_;
};

} // namespace train
