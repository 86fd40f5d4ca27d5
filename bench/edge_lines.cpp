// The edge reader's pieces on a 640 x 480 render: a row profile, a segment
// profile at 30 degrees, a whole line read (profile, edges, digits), and the
// region locator on the same frame. Each frame is rendered once, before the
// timing starts.

#include <benchmark/benchmark.h>

#include "edge/LineProfile.h"
#include "edge/UpcEanLineReader.h"
#include "locate/BarRegionLocator.h"
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Render {
    int width = 0, height = 0;
    std::vector<uint8_t> grey;

    vexo::edge::GreyView view() const { return {grey.data(), width, height, width}; }
    KiroImageViewConst<unsigned char> frame() const {
        return {uint32_t(width), uint32_t(height), uint32_t(width), grey.data()};
    }
};

// An EAN-13 symbol over 60 % of the frame's width, mildly blurred, with
// sensor noise, its scene turned by `rotation` degrees.
const Render& render(double rotation) {
    static Render level, turned;
    Render& r = rotation == 0.0 ? level : turned;
    if (!r.grey.empty()) return r;
    const auto symbol = synth::makeSymbol(synth::SymbolType::EAN13, "4006381333931");
    synth::RenderSettings settings;
    settings.blur = 0.3;
    settings.noise = 2.0;
    settings.rotation = rotation;
    const auto frame = symbol ? synth::renderFrame(*symbol, settings, 7) : std::nullopt;
    if (frame && frame->channels == 1) {
        r.width = frame->width;
        r.height = frame->height;
        r.grey = frame->pixels;
    }
    return r;
}

void BM_SampleRow(benchmark::State& state) {
    const Render& r = render(0.0);
    std::vector<float> profile;
    for (auto _ : state) {
        vexo::edge::sampleRow(r.view(), r.height / 2, 3, profile);
        benchmark::DoNotOptimize(profile.data());
    }
}
BENCHMARK(BM_SampleRow);

// The segment through the centre of the turned frame along its bars' normal.
void BM_SampleLine30(benchmark::State& state) {
    const Render& r = render(30.0);
    const float ux = std::cos(30.0f * 3.14159265f / 180.0f), uy = std::sin(30.0f * 3.14159265f / 180.0f);
    const float cx = 0.5f * float(r.width), cy = 0.5f * float(r.height), reach = 300.0f;
    std::vector<float> profile;
    for (auto _ : state) {
        vexo::edge::sampleLine(r.view(), cx - reach * ux, cy - reach * uy, cx + reach * ux, cy + reach * uy,
                               3, profile);
        benchmark::DoNotOptimize(profile.data());
    }
}
BENCHMARK(BM_SampleLine30);

// A level segment half a pixel off a row, as the probes for a symbol's
// height run along a symbol read on a row.
void BM_SampleLineLevel(benchmark::State& state) {
    const Render& r = render(0.0);
    const float y = 0.5f * float(r.height) + 10.5f;
    std::vector<float> profile;
    for (auto _ : state) {
        vexo::edge::sampleLine(r.view(), 20.25f, y, float(r.width) - 20.0f, y, 3, profile);
        benchmark::DoNotOptimize(profile.data());
    }
}
BENCHMARK(BM_SampleLineLevel);

// The centre row sampled and read both ways, as the scan reads a line.
void BM_LineRead(benchmark::State& state) {
    const Render& r = render(0.0);
    vexo::edge::UpcEanLineReader reader;
    std::vector<float> profile;
    std::vector<vexo::edge::LineReading> readings;
    for (auto _ : state) {
        vexo::edge::sampleRow(r.view(), r.height / 2, 3, profile);
        reader.read(profile.data(), profile.size(), readings);
        benchmark::DoNotOptimize(readings.data());
    }
    state.counters["readings"] = double(readings.size());
}
BENCHMARK(BM_LineRead);

// A row above the label: no symbol, as most of a frame's lines.
void BM_LineReadBlank(benchmark::State& state) {
    const Render& r = render(0.0);
    vexo::edge::UpcEanLineReader reader;
    std::vector<float> profile;
    std::vector<vexo::edge::LineReading> readings;
    for (auto _ : state) {
        vexo::edge::sampleRow(r.view(), r.height / 12, 3, profile);
        reader.read(profile.data(), profile.size(), readings);
        benchmark::DoNotOptimize(readings.data());
    }
}
BENCHMARK(BM_LineReadBlank);

void BM_Locate(benchmark::State& state) {
    const Render& r = render(30.0);
    vexo::BarRegionLocator locator;
    for (auto _ : state) benchmark::DoNotOptimize(locator.locate(r.frame()).data());
    state.counters["regions"] = double(locator.locate(r.frame()).size());
}
BENCHMARK(BM_Locate);

} // namespace

BENCHMARK_MAIN();
