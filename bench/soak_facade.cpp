// Soak test: 100,000 frames through one facade of each algorithm, cycling
// through a sharp symbol, a blurred one, an empty frame and random pixels,
// with the resident memory of the process read before and after. A facade
// that runs for hours in an application must not grow.
//
//   bench_soak_facade [--models=DIR] [--frames=N] [Google Benchmark flags]
//
// Counters: rss_before_kB and rss_after_kB (resident set from
// /proc/self/statm, after one warm-up pass over the four frames, and at the
// end), growth_kB (their difference), valid (frames read validly). The HMM
// facades read data/models (or DIR); without model files they still run,
// but their HMM decoder finds nothing to fit.

#include "BenchFrames.h"

#include "api/VexoBarcodeDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int64_t& frameCount() {
    static int64_t count = 100000;
    return count;
}

// Resident memory of this process in kB; 0 when /proc is not there.
int64_t residentKiB() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident * int64_t(sysconf(_SC_PAGESIZE)) / 1024;
}

bench::Frame flatFrame(uint8_t level) {
    bench::Frame f;
    f.width = 640;
    f.height = 480;
    f.gray.assign(std::size_t(f.width) * f.height, level);
    f.colour.assign(f.gray.size(), KiroRGB{level, level, level});
    return f;
}

bench::Frame randomFrame() {
    bench::Frame f = flatFrame(0);
    synth::Random random(99);
    for (std::size_t i = 0; i < f.gray.size(); ++i) {
        const uint64_t r = random.next();
        f.colour[i] = KiroRGB{uint8_t(r), uint8_t(r >> 8), uint8_t(r >> 16)};
        f.gray[i] = uint8_t(r >> 24);
    }
    return f;
}

std::vector<bench::Frame>& soakFrames() {
    static std::vector<bench::Frame> frames = {bench::symbolFrame(bench::sharpBlur),
                                               bench::symbolFrame(bench::heavyBlur), flatFrame(200),
                                               randomFrame()};
    return frames;
}

// One frame through the facade: grey and colour in turn for the scan-line
// algorithm (it reads both), colour for the HMM algorithms (their grey path
// decodes nothing).
bool decodeOne(VexoBarcodeDecoder& facade, DecodeAlgorithm algorithm, bench::Frame& f, int64_t n) {
    DecodeResult result;
    if (algorithm == DECODE_SCANLINE && n % 2 == 0) {
        const KiroImageView<unsigned char> view = f.grayView();
        facade.decode(&view, 0, result, BCT_EAN13, 0, 0.0f, false);
    } else {
        const KiroImageView<KiroRGB> view = f.colourView();
        facade.decode(&view, 0, result, BCT_EAN13, 0, 0.0f, true);
    }
    return result.valid;
}

void Soak(benchmark::State& state, DecodeAlgorithm algorithm) {
    std::vector<bench::Frame>& frames = soakFrames();
    for (const bench::Frame& f : frames)
        if (f.empty()) {
            state.SkipWithError("a frame could not be rendered");
            return;
        }
    const bench::ModelFiles models = bench::modelFiles();
    if (algorithm != DECODE_SCANLINE && !models.present())
        state.SetLabel("no model files: the HMM decoder finds nothing to fit");
    VexoBarcodeDecoder facade(algorithm, models.templates.c_str(), models.blurModel.c_str(), 0);

    // Warm-up: every buffer reaches the size of every kind of frame.
    for (int64_t n = 0; n < 2 * int64_t(frames.size()); ++n)
        decodeOne(facade, algorithm, frames[std::size_t(n) % frames.size()], n);
    const int64_t before = residentKiB();

    int64_t valid = 0;
    for (auto _ : state) {
        for (int64_t n = 0; n < frameCount(); ++n)
            valid += decodeOne(facade, algorithm, frames[std::size_t(n) % frames.size()], n);
    }
    const int64_t after = residentKiB();
    state.counters["rss_before_kB"] = double(before);
    state.counters["rss_after_kB"] = double(after);
    state.counters["growth_kB"] = double(after - before);
    state.counters["valid"] = double(valid);
    state.counters["frames"] = double(frameCount());
}

// Takes --frames=N out of the command line; false on a bad N.
bool takeFramesFlag(int& argc, char** argv) {
    const std::string flag = "--frames=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(flag, 0) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        char* end = nullptr;
        const long long n = std::strtoll(arg.c_str() + flag.size(), &end, 10);
        if (end == arg.c_str() + flag.size() || *end != '\0' || n < 1) {
            std::fprintf(stderr, "bench_soak_facade: --frames needs a positive count, not '%s'\n",
                         arg.c_str() + flag.size());
            return false;
        }
        frameCount() = n;
    }
    argc = kept;
    return true;
}

} // namespace

BENCHMARK_CAPTURE(Soak, scanline, DECODE_SCANLINE)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Soak, hybrid, DECODE_HYBRID)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(Soak, hmm, DECODE_HMM)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    bench::takeModelsFlag(argc, argv);
    if (!takeFramesFlag(argc, argv)) return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
