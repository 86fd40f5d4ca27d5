/*
 * Simulates the pixels a camera row would give for a pattern of modules and lets callers read it
 * between samples. The constructor draws the phase, renders the signal and adds the noise;
 * indexOf() then turns a module position into an index for at().
 */
#include "train/PixelRow.h"

#include "train/TrainingPlan.h"

#include "synth/SignalRenderer.h"

#include <algorithm>
#include <cmath>

namespace train {

PixelRow::PixelRow(const std::vector<uint8_t>& modules, double from, double to, const Degradation& d,
                   synth::Random& rng) {
    // Room for the interpolation and a few sigma of blur on both sides.
    const double margin = 2.0 + 4.0 * d.sigma;
    spacing_ = 1.0 / d.pixelsPerModule;
    origin_ = from - margin;
    phase_ = rng.uniform();
    // For modules 0 to 7 at sigma 0.5 and 3.5 pixels a module, the margin is 4 and the count is
    // ceil(15 * 3.5) + 2 = 55.
    const int count = int(std::ceil((to - from + 2.0 * margin) * d.pixelsPerModule)) + 2;
    synth::SignalSettings s;
    s.spacing = spacing_;
    s.blur = d.sigma;
    s.phase = phase_;
    s.gain = double(lightLevel - darkLevel);
    s.offset = double(darkLevel);
    s.inkSpread = d.inkSpread;
    values_ = synth::renderSignal(modules, origin_, count, s);
    for (float& v : values_) v += float(d.noise * rng.gaussian());
}

double PixelRow::indexOf(double module) const {
    // Sample u has its centre at origin_ + (u + phase_ + 0.5) * spacing_; this solves that for u.
    return (module - origin_) / spacing_ - phase_ - 0.5;
}

float PixelRow::at(double index) const {
    const int n = size();
    if (n == 0) return 0.0f;
    if (n == 1) return values_[0];
    // Stopping at n - 2 keeps sample k + 1 inside the row.
    const int k = std::clamp(int(std::floor(index)), 0, n - 2);
    const float f = float(index - double(k));
    return (1.0f - f) * values_[size_t(k)] + f * values_[size_t(k) + 1];
}

} // namespace train
