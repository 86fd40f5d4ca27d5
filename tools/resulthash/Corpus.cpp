/*
 * Builds the frames to decode, either rendered from an index or loaded from PNG photos. Both ways
 * end in fromRender, which gives each frame a grey and a colour plane. A render depends only on
 * its index, because the random generator and the renderers are seeded from it; the order of the
 * random draws is therefore part of the corpus.
 */
#include "resulthash/Corpus.h"

#include "decode/ImageLoad.h"
#include "synth/ClutterRenderer.h"
#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"

#include <algorithm>
#include <filesystem>

namespace resulthash {
namespace {

// Picked by index modulo 4, so reordering the list changes the type of existing frames.
constexpr synth::SymbolType types[] = {synth::SymbolType::EAN13, synth::SymbolType::UPCA, synth::SymbolType::EAN8,
                                       synth::SymbolType::UPCE};

CorpusFrame fromRender(const synth::Frame& f, const std::string& name) {
    CorpusFrame out;
    out.name = name;
    out.width = uint32_t(f.width);
    out.height = uint32_t(f.height);
    const std::size_t count = std::size_t(f.width) * std::size_t(f.height);
    out.gray.resize(count);
    // One channel is copied into all three colour bytes; any other count is read as three bytes a
    // pixel.
    if (f.channels == 1) {
        out.gray = f.pixels;
        out.rgb.resize(3 * count);
        for (std::size_t i = 0; i < count; ++i) out.rgb[3 * i] = out.rgb[3 * i + 1] = out.rgb[3 * i + 2] = f.pixels[i];
        return out;
    }
    out.rgb = f.pixels;
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* p = &f.pixels[3 * i];
        // The weights add up to 1000 and the 500 rounds to nearest: pure red gives 76745 / 1000 =
        // 76, and white stays 255.
        out.gray[i] = uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
    }
    return out;
}

// A frame that could not be rendered decodes as "no frame".
CorpusFrame unrendered(const std::string& name) {
    // The planes stay empty, which is what DecodeKinds::decode tests for.
    CorpusFrame out;
    out.name = name;
    return out;
}

// Every tenth frame holds no barcode; the others a symbol of every type and
// of blur from sharp to past what the scan-line decoder reads, now and then
// curved, tilted, turned, in perspective or with glare.
synth::RenderSettings settingsOf(int index, synth::Random& random) {
    // Each draw advances the shared generator, so adding, removing or moving one changes the later
    // settings and the digits of the symbol.
    synth::RenderSettings s;
    s.colour = index % 2 == 1;
    s.span = random.uniform(0.35, 0.9);
    s.blur = random.uniform() < 0.5 ? random.uniform(0.0, 0.7) : random.uniform(0.7, 1.6);
    s.noise = random.uniform(0.0, 4.0);
    s.gradientX = random.uniform(-0.3, 0.3);
    s.offsetY = random.uniform(-20.0, 20.0);
    // The different divisors let the distortions meet in changing combinations: frame 17 is both
    // curved (17 % 5 = 2) and tilted (17 % 7 = 3).
    if (index % 5 == 2) s.curvature = random.uniform(30.0, 90.0);
    if (index % 7 == 3) s.tilt = random.uniform(-8.0, 8.0);
    if (index % 11 == 4) s.perspective = random.uniform(-0.2, 0.2);
    if (index % 13 == 5) s.glare = random.uniform(40.0, 120.0);
    s.rotate180 = index % 8 == 6;
    return s;
}

} // namespace

CorpusFrame renderedFrame(int index) {
    // A generator for each frame makes it independent of which frames were rendered before it.
    synth::Random random(0x5eed0000u + uint64_t(index));
    const std::string name = "render " + std::to_string(index);
    synth::RenderSettings settings = settingsOf(index, random);
    if (index % 10 == 9) {
        // Dividing by 10 moves to the next kind at each clutter frame: 9 takes kind 0, 19 kind 1,
        // and so on around the list.
        const synth::Clutter kind = synth::clutterKinds[std::size_t(index / 10) % synth::clutterKinds.size()];
        const auto frame = synth::renderClutter(kind, settings, uint64_t(index));
        return frame ? fromRender(*frame, name) : unrendered(name);
    }
    const synth::SymbolType type = types[index % 4];
    const auto symbol = synth::makeSymbol(type, synth::randomDigits(type, random));
    // If the symbol cannot be made, no render is tried and the frame is returned empty under its
    // name.
    const auto frame = symbol ? synth::renderFrame(*symbol, settings, uint64_t(index)) : std::nullopt;
    return frame ? fromRender(*frame, name) : unrendered(name);
}

std::vector<std::string> photoPaths(const std::string& dir) {
    std::vector<std::string> paths;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_directory(dir, ec)) return paths;
    // Subfolders are searched too, and the extension must be exactly ".png" in lower case.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".png") paths.push_back(entry.path().string());
    // Directory iteration has no specified order, so sorting keeps the list the same between runs.
    std::sort(paths.begin(), paths.end());
    return paths;
}

bool loadPhoto(const std::string& path, CorpusFrame& frame, std::string& error) {
    const auto image = decodetool::loadImage(path, error);
    // On failure the caller's frame is left untouched.
    if (!image) return false;
    synth::Frame f;
    f.width = int(image->width);
    f.height = int(image->height);
    f.channels = image->channels;
    f.pixels = image->pixels;
    frame = fromRender(f, path);
    return true;
}

} // namespace resulthash
