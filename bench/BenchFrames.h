#pragma once
// The frames the benchmarks decode: 640 x 480 renders of an EAN-13 symbol,
// sharp or blurred, and scenes of the same size without a barcode, each in
// the grey and the colour layout the facade takes. Rendered once, before any
// timing starts.

#include <benchmark/benchmark.h>

#include "image/KiroImageView.h"
#include "image/KiroPixel.h"
#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

struct Frame {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> gray;   // one byte per pixel
    std::vector<KiroRGB> colour; // r, g, b
    std::string reading;         // what a decoder should return; empty without a barcode

    bool empty() const { return gray.empty(); }
    KiroImageView<unsigned char> grayView() { return {width, height, width, gray.data()}; }
    KiroImageView<KiroRGB> colourView() { return {width, height, width, colour.data()}; }
};

// Blur of the symbol frames, in module widths: sharp frames and mildly
// blurred ones are read by the scan-line decoder; heavily blurred ones are
// not, and lie in the window where the hybrid decoder hands the frame to the
// HMM decoder.
constexpr double sharpBlur = 0.2;
constexpr double mildBlur = 0.8;
constexpr double heavyBlur = 1.3;

inline Frame fromRender(const synth::Frame& f, const std::string& reading) {
    Frame out;
    out.width = unsigned(f.width);
    out.height = unsigned(f.height);
    out.reading = reading;
    const std::size_t count = std::size_t(f.width) * f.height;
    out.gray.resize(count);
    out.colour.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = &f.pixels[3 * i];
        out.gray[i] = uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        out.colour[i] = KiroRGB{p[0], p[1], p[2]};
    }
    return out;
}

// An EAN-13 symbol over 60 % of the frame width with two grey levels of
// sensor noise; an empty frame when rendering fails.
inline Frame symbolFrame(double blur) {
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN13, "4006381333931");
    if (!symbol) return {};
    synth::RenderSettings settings;
    settings.colour = true;
    settings.blur = blur;
    settings.noise = 2.0;
    settings.gradientX = 0.1;
    const auto frame = synth::renderFrame(*symbol, settings, 11);
    return frame ? fromRender(*frame, symbol->reading) : Frame{};
}

// Scenes without a barcode, as a camera sees while it looks for a symbol:
// smooth shading, or lines of text-like strokes on a light page. Both carry
// three grey levels of sensor noise.
enum class SceneKind { Shading, Text };

inline Frame sceneFrame(SceneKind kind) {
    synth::Frame f;
    f.width = 640;
    f.height = 480;
    f.channels = 3;
    f.pixels.resize(std::size_t(f.width) * f.height * 3);
    synth::Random random(23);
    std::vector<uint8_t> ink(std::size_t(f.width) * f.height, 0);
    if (kind == SceneKind::Text) {
        for (int line = 20; line + 14 < f.height; line += 24)
            for (int x = 10 + random.below(10); x < f.width - 10; x += 2 + random.below(6)) {
                const int w = 1 + random.below(3);
                for (int y = line; y < line + 14; ++y)
                    for (int i = 0; i < w && x + i < f.width; ++i) ink[std::size_t(y) * f.width + x + i] = 1;
                if (random.below(6) == 0) x += 8; // a space between words
            }
    }
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const std::size_t i = std::size_t(y) * f.width + x;
            const double base = kind == SceneKind::Text
                                    ? (ink[i] ? 40 : 215)
                                    : 128 + 60 * std::sin(x * 0.011) * std::cos(y * 0.009);
            for (int c = 0; c < 3; ++c)
                f.pixels[3 * i + c] =
                    uint8_t(std::lround(std::fmin(255, std::fmax(0, base + 3 * random.gaussian()))));
        }
    return fromRender(f, "");
}

// The default model files of the HMM decoder, from data/models of the source
// tree or from the folder given as --models=DIR.
struct ModelFiles {
    std::string templates;
    std::string blurModel;

    bool present() const {
        std::error_code ec;
        return std::filesystem::file_size(templates, ec) > 0 && !ec &&
               std::filesystem::file_size(blurModel, ec) > 0 && !ec;
    }
};

inline std::string& modelsDir() {
    static std::string dir = VEXO_SOURCE_DIR "/data/models";
    return dir;
}

inline ModelFiles modelFiles() {
    return {modelsDir() + "/symbol_templates.bin", modelsDir() + "/blur_model.bin"};
}

// Takes --models=DIR out of the command line, leaving the rest for Google
// Benchmark.
inline void takeModelsFlag(int& argc, char** argv) {
    const std::string flag = "--models=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) == 0)
            modelsDir() = arg.substr(flag.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

// The frames every benchmark uses, each rendered once on first use.
enum class Scene { Sharp, Mild, Blurred, None, Text };

inline Frame& frame(Scene scene) {
    static Frame sharp = symbolFrame(sharpBlur);
    static Frame mild = symbolFrame(mildBlur);
    static Frame blurred = symbolFrame(heavyBlur);
    static Frame none = sceneFrame(SceneKind::Shading);
    static Frame text = sceneFrame(SceneKind::Text);
    switch (scene) {
    case Scene::Sharp:
        return sharp;
    case Scene::Mild:
        return mild;
    case Scene::Blurred:
        return blurred;
    case Scene::None:
        return none;
    default:
        return text;
    }
}

// The main of every benchmark program: --models=DIR, then Google Benchmark's
// own arguments.
inline int runBenchmarks(int argc, char** argv) {
    takeModelsFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
