#pragma once
// One-dimensional signals of module sequences, for training and testing the
// signal models: what a row of pixels would see, without frame or noise.

#include <cstdint>
#include <vector>

namespace synth {

struct SignalSettings {
    // Distance between samples, in modules (0.25 = four samples a module).
    double spacing = 0.25;
    // Standard deviation of the Gaussian blur, in modules (as for frames).
    double blur = 0.0;
    // Defocus, the sigma equivalent in modules, with the point-spread
    // function of frames (RenderSettings::defocus, EdgeProfile.h): a disk
    // convolved with a small Gaussian, combined with `blur` when both are
    // positive.
    double defocus = 0.0;
    // Offset of the first sample, in samples (a fraction of `spacing`).
    double phase = 0.0;
    // A sample is offset + gain * (light fraction of the sample): fully light
    // gives offset + gain, fully dark gives offset.
    double gain = 1.0;
    double offset = 0.0;
    // Bars wider by this fraction of a module, as for frames; in (-1, 1).
    double inkSpread = 0.0;
};

// `count` samples of the signal of `modules` (1 = dark; everything outside
// the sequence is light). Module k covers [k, k + 1); sample i is the mean of
// the blurred signal over [origin + (phase + i) * spacing, origin + (phase + i
// + 1) * spacing). Returns an empty vector for a count below 1 or settings
// out of range (spacing not positive, negative blur or defocus, spread
// outside (-1, 1)).
std::vector<float> renderSignal(const std::vector<uint8_t>& modules, double origin, int count,
                                const SignalSettings& settings);

// The modules of a window around one character: `left` neighbours, the
// character and `right` neighbours concatenated, with the index of the
// character's first module, to be passed to renderSignal with an origin a few
// modules before that index.
struct ModuleWindow {
    std::vector<uint8_t> modules;
    int characterStart = 0;
};
ModuleWindow makeWindow(const std::vector<uint8_t>& left, const std::vector<uint8_t>& character,
                        const std::vector<uint8_t>& right);

} // namespace synth
