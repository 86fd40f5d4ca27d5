#pragma once
// Training windows: what the HMM decoder's template windows see on rendered
// symbols, sampled exactly where the decoder samples them.
//
// Symbol windows (the first set of the template file) are read from the
// contrast-normalised signal: N points from `padding` modules before the
// symbol to `padding` modules after it. Guard windows (the second set) are
// read from the raw frame signal the way the limit refinement reads them:
// one sample per module over a window whose outer end lies `padding` modules
// outside the symbol edge, started at a whole pixel.

#include "train/PixelRow.h"
#include "train/SymbolCodes.h"

#include "synth/Random.h"

#include <vector>

namespace train {

// Random conditions around a blur level (model units): blur jitter, module
// width for the symbol type, ink spread and noise.
Degradation drawDegradation(float level, synth::SymbolType type, synth::Random& rng);

// Number of samples of a symbol template of a code.
unsigned symbolSamples(int code);

// One window of `code` in a random context, template units.
std::vector<float> symbolWindow(int code, float level, synth::Random& rng);

// One window of the left (id 0) or right (id 1) guard of a random symbol,
// template units.
std::vector<float> guardWindow(int id, float level, synth::Random& rng);

constexpr unsigned guardSamples = 3 + 2 * 4;

} // namespace train
