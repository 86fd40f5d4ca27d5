/*
 * Renders synthetic barcode frames once per process and settles which model files the tests load.
 * The frame makers end in fromRgb, which turns one RGB buffer into the grey and the four-byte
 * layout, so both show the same picture. A render that fails comes back as an empty frame, which
 * mixedFrames drops from its list. The two accessors hand out references to function-local
 * statics, built on the first call and constant afterwards.
 */
#include "ThreadFrames.h"

#include "../hmm/TinyModels.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace threads {

TestFrame fromRgb(std::string name, int width, int height, const std::vector<uint8_t>& rgb) {
    TestFrame out;
    out.name = std::move(name);
    out.width = unsigned(width);
    out.height = unsigned(height);
    const std::size_t count = std::size_t(width) * height;
    out.gray.resize(count);
    out.rgba.resize(4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = &rgb[3 * i];
        // The weights add up to 1000 and the 500 rounds to nearest, so the result fits a byte:
        // white gives (255000 + 500) / 1000 = 255, pure red 76745 / 1000 = 76.
        out.gray[i] = uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        for (int c = 0; c < 3; ++c) out.rgba[4 * i + c] = p[c];
        out.rgba[4 * i + 3] = uint8_t(i * 37); // must be ignored
    }
    return out;
}

TestFrame renderSymbol(const std::string& name, synth::SymbolType type, const std::string& digits,
                       synth::RenderSettings settings, uint64_t seed) {
    const auto symbol = synth::makeSymbol(type, digits);
    if (!symbol) return {};
    // Forced on this function's own copy, because fromRgb reads three bytes a pixel.
    settings.colour = true;
    const auto frame = synth::renderFrame(*symbol, settings, seed);
    if (!frame) return {};
    return fromRgb(name, frame->width, frame->height, frame->pixels);
}

TestFrame noiseFrame(int width, int height, uint64_t seed) {
    synth::Random random(seed);
    std::vector<uint8_t> rgb(std::size_t(width) * height * 3);
    for (uint8_t& b : rgb) b = uint8_t(random.next() >> 56);
    return fromRgb("noise", width, height, rgb);
}

TestFrame sceneFrame(int width, int height, uint64_t seed) {
    synth::Random random(seed);
    std::vector<uint8_t> rgb(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                // The channel number shifts both phases, so the three channels differ. Before the
                // noise v lies between 58 and 198; the clamp catches rare large deviations that
                // would wrap in a byte.
                const double wave = std::sin(x * 0.043 + c) * std::cos(y * 0.031 - 0.5 * c);
                const double v = 128 + 70 * wave + 3 * random.gaussian();
                rgb[(std::size_t(y) * width + x) * 3 + c] = uint8_t(std::lround(std::clamp(v, 0.0, 255.0)));
            }
    return fromRgb("scene", width, height, rgb);
}

const std::vector<TestFrame>& mixedFrames() {
    static const std::vector<TestFrame> frames = [] {
        synth::RenderSettings base;
        base.width = 320;
        base.height = 240;
        base.noise = 2.0;
        synth::RenderSettings blurred = base;
        blurred.blur = tiny::blurModules;
        blurred.span = 0.8;
        synth::RenderSettings heavy = blurred;
        heavy.blur = 1.2;
        synth::RenderSettings curved = base;
        curved.span = 0.8;
        curved.curvature = 70;
        using synth::SymbolType;
        std::vector<TestFrame> out = {
            renderSymbol("sharp EAN-13", SymbolType::EAN13, "4006381333931", base, 1),
            renderSymbol("sharp UPC-A", SymbolType::UPCA, "036000291452", base, 2),
            renderSymbol("sharp EAN-8", SymbolType::EAN8, "55123457", base, 3),
            renderSymbol("sharp UPC-E", SymbolType::UPCE, "04252614", base, 4),
            renderSymbol("blurred EAN-13", SymbolType::EAN13, "5901234123457", blurred, 5),
            renderSymbol("blurred UPC-E", SymbolType::UPCE, "04252614", blurred, 6),
            renderSymbol("very blurred EAN-13", SymbolType::EAN13, "9780201379624", heavy, 7),
            renderSymbol("curved EAN-13", SymbolType::EAN13, "4006381333931", curved, 8),
            sceneFrame(320, 240, 9),
            noiseFrame(320, 240, 10),
        };
        // Callers notice a failed render by the count: ten frames are listed, and the reader test
        // expects twenty planes, two for each.
        out.erase(std::remove_if(out.begin(), out.end(), [](const TestFrame& f) { return f.gray.empty(); }),
                  out.end());
        return out;
    }();
    return frames;
}

const ModelPaths& modelPaths() {
    static const ModelPaths paths = [] {
        const std::string dir = std::string(VEXO_SOURCE_DIR) + "/data/models/";
        ModelPaths p{dir + "symbol_templates.bin", dir + "blur_model.bin", true};
        std::error_code ec;
        // On failure file_size returns the largest uintmax_t, which is above zero, so `ec` has to
        // be tested as well, and before the second call resets it.
        const bool present = std::filesystem::file_size(p.templates, ec) > 0 && !ec &&
                             std::filesystem::file_size(p.blurModel, ec) > 0 && !ec;
        if (present) return p;
        p.templates =
            tiny::writeModelFile("threads_tiny_templates.bin", tiny::makeSymbolSet(), tiny::makeGuardSet());
        p.blurModel = "";
        // Tells the reader test to choose the scan-line algorithm.
        p.trained = false;
        return p;
    }();
    return paths;
}

} // namespace threads
