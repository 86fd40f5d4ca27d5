#include "train/WindowSampler.h"

#include "train/TrainingPlan.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace train {

namespace {

using synth::SymbolType;

int totalModules(SymbolType type) {
    return type == SymbolType::EAN8 ? 67 : type == SymbolType::UPCE ? 51 : 95;
}

SymbolType randomType(synth::Random& rng) {
    const SymbolType types[] = {SymbolType::EAN13, SymbolType::EAN8, SymbolType::UPCE};
    return types[rng.below(3)];
}

} // namespace

static_assert(guardSamples == unsigned(3 + 2 * guardPadding), "one guard sample per module");

Degradation drawDegradation(float level, SymbolType type, synth::Random& rng) {
    Degradation d;
    // Blur jitter around the level covers half the distance to the next
    // level and the error of the blur estimate.
    d.sigma = double(level) / blurLevelPerSigma * std::exp(rng.uniform(-0.15, 0.15));
    // Symbols spanning 40 to 70 % of a 640-pixel frame.
    d.pixelsPerModule = rng.uniform(0.40, 0.70) * 640.0 / double(totalModules(type));
    d.inkSpread = rng.uniform(-0.08, 0.08);
    // Sensor noise of 1 to 5 grey levels on a contrast of 200, averaged over
    // three rows.
    d.noise = rng.uniform(1.0, 5.0) / std::sqrt(3.0) * double(lightLevel - darkLevel) / 200.0;
    return d;
}

unsigned symbolSamples(int code) {
    const int width = int(codeInfo(code).modules.size());
    return unsigned(samplesPerModule * (width + 2 * symbolPadding) + 1);
}

std::vector<float> symbolWindow(int code, float level, synth::Random& rng) {
    const CodeInContext placed = placeCode(code, rng);
    const Degradation d = drawDegradation(level, placed.type, rng);
    const int width = int(codeInfo(code).modules.size());
    // The decoder places the window from its limits, off by up to half a
    // shift step (a quarter module) and by a small error of the module width.
    const double shift = rng.uniform(-0.125, 0.125);
    const double stretch = 1.0 + rng.uniform(-0.01, 0.01);
    const double from = double(placed.start - symbolPadding) + shift;
    const double length = double(width + 2 * symbolPadding) * stretch;
    const PixelRow row(placed.modules, from, from + length, d, rng);

    const unsigned n = symbolSamples(code);
    const double first = row.indexOf(from);
    const double step = (row.indexOf(from + length) - first) / double(n - 1);
    std::vector<float> window(n);
    for (unsigned i = 0; i < n; ++i) window[i] = row.at(first + step * double(i));
    return window;
}

std::vector<float> guardWindow(int id, float level, synth::Random& rng) {
    const SymbolType type = randomType(rng);
    const std::optional<synth::Symbol> symbol = synth::makeSymbol(type, synth::randomDigits(type, rng));
    if (!symbol) return {};
    const Degradation d = drawDegradation(level, type, rng);
    const double modules = double(totalModules(type));
    const double outer = id == 0 ? -double(guardPadding) : modules + double(guardPadding);
    const double inner = id == 0 ? double(3 + guardPadding) : modules - double(3 + guardPadding);
    const PixelRow row(symbol->modules, std::min(outer, inner), std::max(outer, inner), d, rng);

    // The window length in pixels, as the decoder rounds it from its module
    // width estimate, and its outer end at the nearest whole pixel.
    const double p = d.pixelsPerModule * (1.0 + rng.uniform(-0.02, 0.02));
    const double span = std::floor(double(guardSamples) * p + 0.5) - 1.0;
    const double end = std::floor(row.indexOf(outer) + 0.5);
    const double first = id == 0 ? end : end - span;
    const double step = span / double(guardSamples - 1);
    std::vector<float> window(guardSamples);
    for (unsigned i = 0; i < guardSamples; ++i) window[i] = row.at(first + step * double(i));
    return window;
}

} // namespace train
