// Blurred rendered colour frames through the colour pipeline with the shipped
// models and with a quick training run, and the limits that the guard
// templates refine against the rendered symbol's true edges.
#include "train/ModelTrainer.h"
#include "train/SymbolCodes.h"
#include "train/TrainingPlan.h"

#include "api/VexoBarcodeDecoder.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/TempDecodeData.h"
#include "models/NPDistribution.h"
#include "symbology/DecodeResult.h"
#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using synth::SymbolType;

const std::string models = std::string(VEXO_SOURCE_DIR) + "/data/models/";
const std::string templatesPath = models + train::templateFileName;
const std::string blurModel = models + train::blurFileName;

struct Rendered {
    synth::Symbol symbol;
    synth::Frame frame;
};

// A 640 x 480 colour frame, bars over 45 to 60 % of the width, noise 3.
Rendered render(SymbolType type, double sigma, uint64_t seed) {
    synth::Random rng(seed);
    Rendered r{*synth::makeSymbol(type, synth::randomDigits(type, rng)), {}};
    synth::RenderSettings s;
    s.colour = true;
    s.span = rng.uniform(0.45, 0.60);
    s.noise = 3.0;
    s.blur = sigma;
    r.frame = *synth::renderFrame(r.symbol, s, rng.next());
    return r;
}

DecodeResult decode(VexoBarcodeDecoder& facade, synth::Frame& frame) {
    const KiroImageView<KiroRGB> view(uint32_t(frame.width), uint32_t(frame.height), uint32_t(frame.width),
                                      reinterpret_cast<KiroRGB*>(frame.pixels.data()));
    DecodeResult result;
    facade.decode(&view, 0, result, BCT_NONE, 0, 0.0f, false);
    return result;
}

struct Tally {
    int frames = 0, read = 0;
    // Valid readings of another number, by the decoder that made them (the
    // result of the HMM decoder covers the whole frame width).
    int hmmMisread = 0, scanLineMisread = 0;
};

Tally decodeSet(VexoBarcodeDecoder& facade, const std::vector<SymbolType>& types, double sigma, int frames,
                uint64_t seed) {
    Tally t;
    for (int i = 0; i < frames; ++i) {
        Rendered r = render(types[size_t(i) % types.size()], sigma, seed + uint64_t(i));
        const DecodeResult result = decode(facade, r.frame);
        ++t.frames;
        if (result.valid && result.barcode == r.symbol.reading)
            ++t.read;
        else if (result.valid && result.usedWholeImageWidth)
            ++t.hmmMisread;
        else if (result.valid)
            ++t.scanLineMisread;
    }
    return t;
}

bool shippedModelsPresent() {
    return std::filesystem::exists(templatesPath) && std::filesystem::exists(blurModel);
}

TEST(ShippedModels, LoadWithEveryLevelAndModel) {
    ASSERT_TRUE(shippedModelsPresent()) << models;
    std::ifstream in(templatesPath, std::ios::binary);
    NPDistribution<float, float> skipped;
    SymbolTemplateSet<float> symbols, guards;
    std::string error;
    ASSERT_TRUE(skipped.load(in, &error)) << error;
    ASSERT_TRUE(symbols.load(in, &error)) << error;
    ASSERT_TRUE(guards.load(in, &error)) << error;
    const std::vector<float> levels = train::fullPlan(1).blurLevels;
    EXPECT_EQ(symbols.get_n_templates(), 34 * levels.size());
    EXPECT_EQ(guards.get_n_templates(), 2 * levels.size());
    symbols.build_symbol_index();
    EXPECT_EQ(symbols.get_blurs(), levels);

    BlurDetector detector(1);
    ASSERT_TRUE(detector.load(blurModel.c_str(), &error)) << error;
    for (const char* name : {"ALL_EAN13", "ALL_EAN8", "ALL_UPCE", "ALL_ALL", "ALL_ENC"})
        EXPECT_EQ(detector.get_models().count(name), 1u) << name;
}

// The hybrid pipeline hands these frames, which the scan-line decoder
// mostly cannot read, to the HMM decoder (EAN-8 is decoded by the HMM
// decoder only with DECODE_HMM).
TEST(ShippedModels, HybridReadsBlurredFramesWithoutHmmMisreads) {
    ASSERT_TRUE(shippedModelsPresent()) << models;
    VexoBarcodeDecoder facade(DECODE_HYBRID, templatesPath.c_str(), blurModel.c_str(), 0);
    const std::vector<SymbolType> types = {SymbolType::EAN13, SymbolType::UPCA, SymbolType::UPCE};
    for (double sigma : {1.1, 1.3}) {
        const Tally t = decodeSet(facade, types, sigma, 24, uint64_t(sigma * 1000));
        EXPECT_GE(t.read, t.frames * 6 / 10) << "sigma " << sigma;
        // The scan-line decoder's misreads on such frames are its own
        // tests' business; the models must add none.
        EXPECT_EQ(t.hmmMisread, 0) << "sigma " << sigma;
    }
}

TEST(ShippedModels, HmmReadsBlurredEan8) {
    ASSERT_TRUE(shippedModelsPresent()) << models;
    VexoBarcodeDecoder facade(DECODE_HMM, templatesPath.c_str(), blurModel.c_str(), 0);
    const Tally t = decodeSet(facade, {SymbolType::EAN8}, 1.2, 12, 77);
    EXPECT_GE(t.read, t.frames / 2);
    EXPECT_EQ(t.hmmMisread + t.scanLineMisread, 0);
}

// The guard templates, fitted to the raw signal, put the refined limits on
// the symbol's edges. Sample k of the signal is the mean of pixel k, centred
// at k + 0.5 in frame coordinates.
TEST(ShippedModels, RefinedLimitsLieOnTheTrueEdges) {
    ASSERT_TRUE(shippedModelsPresent()) << models;
    HMMBarcodeMultiDecoder hmm(1, templatesPath.c_str(), blurModel.c_str(), {EAN13, EAN8, UPCE});
    const struct {
        SymbolType type;
        BCDTypes decoder;
    } cases[] = {{SymbolType::EAN13, EAN13}, {SymbolType::EAN8, EAN8}, {SymbolType::UPCE, UPCE}};
    for (const auto& c : cases)
        for (double sigma : {0.7, 1.0, 1.3})
            for (uint64_t seed = 0; seed < 3; ++seed) {
                Rendered r = render(c.type, sigma, 500 + seed);
                const KiroImageView<KiroRGB> view(uint32_t(r.frame.width), uint32_t(r.frame.height),
                                                  uint32_t(r.frame.width),
                                                  reinterpret_cast<KiroRGB*>(r.frame.pixels.data()));
                TempDecodeData<float> temp;
                hmm.prepare_signal(view, 0, temp);
                ASSERT_EQ(temp.stage, 4);
                temp.blur = hmm.get_blur_detector().detect_blur(temp.blurFeatures, c.decoder);
                temp.blurHint = false;
                temp.stage = 5;
                DecodeResult result;
                hmm.get_decoder(c.decoder)->decode(result, temp);
                const double module = r.frame.moduleWidth;
                EXPECT_NEAR(temp.refinedLeft, r.frame.symbolLeft - 0.5, 0.5 * module)
                    << synth::symbolTypeName(c.type) << " sigma " << sigma << " seed " << seed;
                EXPECT_NEAR(temp.refinedRight, r.frame.symbolRight - 0.5, 0.5 * module)
                    << synth::symbolTypeName(c.type) << " sigma " << sigma << " seed " << seed;
            }
}

TEST(QuickModels, DecodeBlurredFrames) {
    train::TrainingPlan plan = train::quickPlan(3);
    plan.threads = std::max(1u, std::min(4u, std::thread::hardware_concurrency()));
    const std::string dir = std::string(VEXO_BINARY_DIR) + "/train-quick-models";
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(train::writeModels(train::trainModels(plan), dir, &error)) << error;
    const std::string templates = dir + "/" + train::templateFileName;
    const std::string blur = dir + "/" + train::blurFileName;
    VexoBarcodeDecoder facade(DECODE_HYBRID, templates.c_str(), blur.c_str(), 0);
    const Tally t = decodeSet(facade, {SymbolType::EAN13, SymbolType::UPCA, SymbolType::UPCE}, 1.1, 12, 900);
    EXPECT_GE(t.read, t.frames / 2);
}

} // namespace
