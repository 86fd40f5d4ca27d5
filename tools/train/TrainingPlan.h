#pragma once
// What the trainer learns and from how much data: the blur scale of the
// models, the intensity units and window layout of the templates, the blur
// levels, and the sample counts of a full and of a quick run.

#include <cstdint>
#include <vector>

namespace train {

// The models' blur unit. The renderer's blur is the standard deviation of the
// Gaussian point-spread function in module widths (sigma); a model blur level
// is blurLevelPerSigma x sigma. The constant was fixed by measurement (see
// README-models.md): the colour pipeline hands a frame to the HMM decoder for
// blur estimates in (0.85, 1.65], after the scan-line decoder failed on it,
// and this scale puts 0.85 where the scan-line decoder stops reading.
constexpr double blurLevelPerSigma = 1.0;

// Template intensity units: the signal after the decoder's contrast
// normalisation shows an unblurred dark module at darkLevel and the light
// quiet zone at lightLevel, well inside the 0 .. 255 that the likelihood
// clamps to.
constexpr float darkLevel = 50.0f;
constexpr float lightLevel = 200.0f;

// Symbol templates: samples per module over the window, and the context in
// modules taken on each side of the symbol.
constexpr int samplesPerModule = 3;
constexpr int symbolPadding = 2;
// Guard templates: one sample per module; the same padding on both sides
// (the limit refinement uses the left guard's padding on both sides).
constexpr int guardPadding = 4;
// Bins of every per-sample distribution over 0 .. 255.
constexpr unsigned distributionBins = 32;

struct TrainingPlan {
    uint64_t seed = 1;
    // Blur levels of the templates, model units, ascending.
    std::vector<float> blurLevels;
    // Rendered windows per template.
    int windowsPerTemplate = 0;
    // Rendered frames per barcode type for the blur model.
    int framesPerType = 0;
    // Gradient steps of the type classifier.
    int classifierSteps = 0;
    // Worker threads; the models do not depend on it.
    unsigned threads = 1;
};

TrainingPlan fullPlan(uint64_t seed);
// Small models in seconds, for tests.
TrainingPlan quickPlan(uint64_t seed);

} // namespace train
