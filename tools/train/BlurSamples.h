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

// Frame settings of the blur training for a symbol of symbolModules modules
// (bars only): frames of 240 to 1280 pixels at 0.9 to 5 pixels a module, and
// varied position, noise, lighting and print contrast.
synth::RenderSettings blurTrainingSettings(synth::Random& rng, double sigma, int symbolModules);

// The features of one colour frame, as the colour pipeline computes them;
// nothing when preprocessing or the features fail.
std::optional<std::vector<float>> frameFeatures(const synth::Frame& frame, int rowOffset = 0);

// One sample drawn from a seed.
BlurSample drawBlurSample(synth::SymbolType type, uint64_t seed);

} // namespace train
