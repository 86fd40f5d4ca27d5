/*
 * Draws labelled samples for a blur model: a seed picks the blur, the digits and the frame
 * settings, the frame is rendered, and the library's preprocessor and BlurDetector reduce it to
 * features. drawBlurSample() runs this chain through blurTrainingSettings() and frameFeatures().
 * One generator feeds all the random choices, so adding or reordering a draw changes the samples
 * that follow from a seed.
 */
#include "train/BlurSamples.h"

#include "train/SymbolCodes.h"

#include "hmm/HMMBarcodeParameters.h"
#include "hmm/HMMBarcodePreprocessor.h"
#include "hmm/TempDecodeData.h"
#include "image/KiroImageView.h"
#include "image/KiroPixel.h"
#include "models/BlurDetector.h"
#include "synth/Random.h"

#include <algorithm>
#include <cmath>

namespace train {

namespace {

// Both ends must be above zero, because sigma is drawn uniformly in its logarithm: half the
// samples fall below sqrt(0.2 * 2.2), about 0.66 modules.
constexpr double lowestSigma = 0.2;
constexpr double highestSigma = 2.2;

} // namespace

synth::RenderSettings blurTrainingSettings(synth::Random& rng, double sigma, int symbolModules) {
    synth::RenderSettings s;
    s.colour = true;
    s.blur = sigma;
    // Frames from 240 to 1280 pixels wide, square or 4:3, with 0.9 to 5
    // pixels a module where the symbol and its quiet zones fit.
    s.width = int(std::lround(240.0 * std::exp(rng.uniform(0.0, std::log(1280.0 / 240.0)))));
    s.height = rng.uniform(0.0, 1.0) < 0.5 ? s.width : int(std::lround(0.75 * s.width));
    // For 95 modules in a frame 240 pixels wide, this is 0.85 * 240 / (95 + 18), about 1.8 pixels
    // a module.
    const double widest = std::min(5.0, 0.85 * s.width / (symbolModules + 18));
    // Where even 0.9 pixels a module would not fit, both limits become equal, so the logarithm
    // below is 0 and not negative.
    const double narrowest = std::min(0.9, widest);
    s.moduleWidth = narrowest * std::exp(rng.uniform(0.0, std::log(widest / narrowest)));
    // The furthest the symbol and its 18 extra modules can shift to either side within 90% of the
    // width.
    const double room = std::max(0.0, 0.5 * (0.9 * s.width - s.moduleWidth * (symbolModules + 18)));
    s.offsetX = rng.uniform(-room, room);
    s.offsetY = rng.uniform(-0.02, 0.02) * s.height;
    s.noise = rng.uniform(1.0, 5.0);
    s.gradientX = rng.uniform(-0.2, 0.2);
    s.gradientY = rng.uniform(-0.1, 0.1);
    s.inkSpread = rng.uniform(-0.08, 0.08);
    const double dark = rng.uniform(10.0, 60.0);
    const double light = rng.uniform(170.0, 240.0);
    const double background = rng.uniform(40.0, 140.0);
    s.dark = {dark, dark, dark};
    s.light = {light, light * rng.uniform(0.95, 1.0), light * rng.uniform(0.9, 1.0)};
    s.background = {background, background, background};
    return s;
}

std::optional<std::vector<float>> frameFeatures(const synth::Frame& frame, int rowOffset) {
    // The cast to KiroRGB below reads three bytes a pixel.
    if (frame.channels != 3) return std::nullopt;
    const HMMBarcodeParameters params(1);
    HMMBarcodePreprocessor preprocessor(params);
    TempDecodeData<float> temp;
    // The view takes a pointer to mutable pixels and the frame is const, so it gets a copy.
    std::vector<uint8_t> pixels = frame.pixels;
    const KiroImageView<KiroRGB> view(uint32_t(frame.width), uint32_t(frame.height), uint32_t(frame.width),
                                      reinterpret_cast<KiroRGB*>(pixels.data()));
    preprocessor.preprocess_and_find_limits(view, rowOffset, temp);
    // Stage 2 or lower counts as failed; the limits and span data in temp are read only beyond it.
    if (temp.stage <= 2) return std::nullopt;
    std::vector<float> features;
    const BlurDetector detector(1);
    if (!detector.compute_span_features(temp.signal.row(0), temp.signal.width, temp.leftLimit, temp.rightLimit,
                                        temp.spanPrefix, temp.signalValues, features))
        return std::nullopt;
    for (float f : features)
        if (!std::isfinite(f)) return std::nullopt;
    return features;
}

BlurSample drawBlurSample(synth::SymbolType type, uint64_t seed) {
    synth::Random rng(seed);
    BlurSample sample;
    sample.type = type;
    // Type and sigma are set before the steps that can fail, so a failed sample still carries them
    // and is known by its empty features.
    sample.sigma = lowestSigma * std::exp(rng.uniform(0.0, std::log(highestSigma / lowestSigma)));
    const std::optional<synth::Symbol> symbol = synth::makeSymbol(type, synth::randomDigits(type, rng));
    if (!symbol) return sample;
    const int bars = int(symbol->modules.size());
    const synth::RenderSettings settings = blurTrainingSettings(rng, sample.sigma, bars);
    const std::optional<synth::Frame> frame = synth::renderFrame(*symbol, settings, rng.next());
    if (!frame) return sample;
    if (std::optional<std::vector<float>> f = frameFeatures(*frame)) sample.features = std::move(*f);
    return sample;
}

} // namespace train
