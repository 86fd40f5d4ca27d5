#pragma once
// Training rows of the blur model: rendered colour frames reduced to the 35
// blur features by the library's own preprocessing and blur detector, as the
// colour pipeline computes them before it asks for a blur estimate.

#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace train {

struct BlurSample {
    synth::SymbolType type = synth::SymbolType::EAN13;
    double sigma = 0;            // rendered blur, modules
    std::vector<float> features; // empty when the frame gave none
};

// Frame settings of the blur training: a random symbol of the type, blur
// drawn log-uniformly from sigma 0.2 to 2.2 modules, and varied size,
// position, noise, lighting and print contrast.
synth::RenderSettings blurTrainingSettings(synth::Random& rng, double sigma);

// The features of one colour frame, as the colour pipeline computes them;
// nothing when preprocessing or the features fail.
std::optional<std::vector<float>> frameFeatures(const synth::Frame& frame);

// One sample drawn from a seed.
BlurSample drawBlurSample(synth::SymbolType type, uint64_t seed);

} // namespace train
