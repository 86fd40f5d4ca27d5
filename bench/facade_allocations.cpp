// Heap allocations per frame of the facade in steady state, on each path: a
// stream of equal frames should allocate nothing once the first frames have
// sized the buffers. The global operator new of this program counts every
// allocation; the benchmark reports the mean per frame after two warm-up
// frames ("allocs", "bytes") and what the first frame of a new facade took
// ("first_allocs").
//
//   bench_facade_allocations [--models=DIR] [Google Benchmark flags]
//
// The HMM paths need the model files, as for bench_facade_decode.

#include "BenchFrames.h"

#include "api/VexoBarcodeDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

namespace {

// Running totals for the whole program, never reset and not lowered by a delete: a reader takes a
// snapshot and subtracts it later. The bytes are therefore the sum requested, not the memory in
// use.
std::size_t allocationCount = 0;
std::size_t allocationBytes = 0;

// Out of line, so that the compiler sees no free() of what an inlined
// operator new returned.
[[gnu::noinline]] void release(void* p) noexcept {
    std::free(p);
}

} // namespace

// The standard array form of new forwards here, so it is counted too. malloc(0) may return null,
// which would look like exhaustion, so a request for 0 bytes takes 1 from malloc but adds 0 to the
// byte total.
void* operator new(std::size_t size) {
    ++allocationCount;
    allocationBytes += size;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    release(p);
}

namespace {

using bench::Scene;
using bench::frame;

enum class Entry { GreyView, GreyPacked, ColourView, ColourPacked };

// An aggregate filled by position from the registrations below, so the order of the fields
// matters.
struct Path {
    DecodeAlgorithm algorithm;
    Entry entry;
    Scene scene;
    float curvature;
};

// Only ColourPacked reads rgba; the other entries use the buffers of f. The colour entries pass
// true as the last argument, the grey ones false.
void decodeOnce(VexoBarcodeDecoder& facade, const Path& p, bench::Frame& f, std::vector<uint8_t>& rgba,
                DecodeResult& r) {
    switch (p.entry) {
    case Entry::GreyView: {
        const KiroImageView<unsigned char> view = f.grayView();
        facade.decode(&view, 0, r, BCT_NONE, 0, p.curvature, false);
        break;
    }
    case Entry::GreyPacked:
        facade.decodeGray(f.gray.data(), f.width, f.height, 0, r, BCT_NONE, 0, p.curvature, false);
        break;
    case Entry::ColourView: {
        const KiroImageView<KiroRGB> view = f.colourView();
        facade.decode(&view, 0, r, BCT_NONE, 0, p.curvature, true);
        break;
    }
    case Entry::ColourPacked:
        facade.decode(rgba.data(), f.width, f.height, 0, r, BCT_NONE, 0, p.curvature, true);
        break;
    }
}

void BM_Allocations(benchmark::State& state, Path p) {
    // The first call renders all five scenes, so it has to come before any snapshot of the
    // counters.
    bench::Frame& f = frame(p.scene);
    if (f.empty()) {
        state.SkipWithError("the frame could not be rendered");
        return;
    }
    const bench::ModelFiles models = bench::modelFiles();
    if (p.algorithm != DECODE_SCANLINE && !models.present()) {
        static const std::string message =
            "no model files in " + bench::modelsDir() + ": HMM paths skipped until they are trained";
        state.SkipWithError(message.c_str());
        return;
    }
    // Four bytes per pixel with the fourth left at 0: pixel 2 fills bytes 8 to 10, and byte 11
    // stays 0. Filled here so that its allocation stays out of the counts.
    std::vector<uint8_t> rgba(std::size_t(4) * f.colour.size());
    for (std::size_t i = 0; i < f.colour.size(); ++i) {
        rgba[4 * i] = f.colour[i].r;
        rgba[4 * i + 1] = f.colour[i].g;
        rgba[4 * i + 2] = f.colour[i].b;
    }

    VexoBarcodeDecoder facade(p.algorithm, models.templates.c_str(), models.blurModel.c_str(), 0);
    DecodeResult r;
    // Taken after the constructor, so first_allocs covers the first decode but not the building of
    // the facade.
    const std::size_t beforeFirst = allocationCount;
    decodeOnce(facade, p, f, rgba, r);
    const std::size_t first = allocationCount - beforeFirst;
    decodeOnce(facade, p, f, rgba, r);

    // The same facade and result go through the warm-up and the loop, so buffers they keep are
    // already sized here. 40 further allocations over 20 iterations would report allocs as 2.
    const std::size_t count = allocationCount, bytes = allocationBytes;
    for (auto _ : state) {
        decodeOnce(facade, p, f, rgba, r);
        benchmark::DoNotOptimize(r.valid);
    }
    using benchmark::Counter;
    state.counters["allocs"] = Counter(double(allocationCount - count), Counter::kAvgIterations);
    state.counters["bytes"] = Counter(double(allocationBytes - bytes), Counter::kAvgIterations);
    state.counters["first_allocs"] = double(first);
    // Judged on the result the last iteration left; a scene without a barcode gives 0 whatever was
    // decoded.
    state.counters["read"] = !f.reading.empty() && r.valid && r.barcode == f.reading ? 1 : 0;
}

// Variadic because the fields of Path arrive separated by commas. The fixed iteration count keeps
// Google Benchmark from rerunning the function, with a new facade each time, to find a count.
#define VEXO_ALLOCATIONS(name, ...)                                                                          \
    BENCHMARK_CAPTURE(BM_Allocations, name, Path{__VA_ARGS__})->Unit(benchmark::kMicrosecond)->Iterations(20)

VEXO_ALLOCATIONS(grey_sharp, DECODE_SCANLINE, Entry::GreyView, Scene::Sharp, 0.0f);
VEXO_ALLOCATIONS(grey_no_barcode, DECODE_SCANLINE, Entry::GreyView, Scene::None, 0.0f);
VEXO_ALLOCATIONS(grey_no_barcode_text, DECODE_SCANLINE, Entry::GreyView, Scene::Text, 0.0f);
VEXO_ALLOCATIONS(grey_mildly_blurred, DECODE_SCANLINE, Entry::GreyView, Scene::Mild, 0.0f);
VEXO_ALLOCATIONS(grey_blurred, DECODE_SCANLINE, Entry::GreyView, Scene::Blurred, 0.0f);
// Same frame and entry as grey_sharp; only the curvature differs, with -1 asking for every angle.
VEXO_ALLOCATIONS(grey_sharp_all_angles, DECODE_SCANLINE, Entry::GreyView, Scene::Sharp, -1.0f);
VEXO_ALLOCATIONS(grey_packed_sharp, DECODE_SCANLINE, Entry::GreyPacked, Scene::Sharp, 0.0f);
VEXO_ALLOCATIONS(colour_scanline_sharp, DECODE_SCANLINE, Entry::ColourView, Scene::Sharp, 0.0f);
// Any algorithm but DECODE_SCANLINE is skipped without the model files, even on this sharp frame.
VEXO_ALLOCATIONS(hybrid_sharp, DECODE_HYBRID, Entry::ColourView, Scene::Sharp, 0.0f);
VEXO_ALLOCATIONS(hybrid_blurred, DECODE_HYBRID, Entry::ColourView, Scene::Blurred, 0.0f);
VEXO_ALLOCATIONS(hybrid_no_barcode, DECODE_HYBRID, Entry::ColourView, Scene::None, 0.0f);
VEXO_ALLOCATIONS(hybrid_packed_blurred, DECODE_HYBRID, Entry::ColourPacked, Scene::Blurred, 0.0f);
VEXO_ALLOCATIONS(hmm_blurred, DECODE_HMM, Entry::ColourView, Scene::Blurred, 0.0f);
VEXO_ALLOCATIONS(hmm_no_barcode, DECODE_HMM, Entry::ColourView, Scene::None, 0.0f);

} // namespace

// BENCHMARK_MAIN would reject --models=DIR as unrecognized; runBenchmarks removes it first and
// sets the folder before a benchmark looks for the models.
int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
