// Time per 640 x 480 frame of the facade on each of its paths, and of the
// stages that dominate them: the band preparation of the scan-line decoder
// and, once model files are there, the partial decoding and the belief
// propagation of the HMM decoder.
//
//   bench_facade_decode [--models=DIR] [Google Benchmark flags]
//
// The HMM benchmarks read data/models/symbol_templates.bin and
// data/models/blur_model.bin of the source tree (or of DIR) and are skipped,
// with a message, while those files are missing. Counters: "read" is 1 when
// the last decode returned the rendered number (0 for a frame without a
// barcode, where any valid reading is a misread), "hmm" is 1 when the
// reading came from the HMM decoder.

#include "BenchFrames.h"

#include "api/VexoBarcodeDecoder.h"
#include "hmm/HMMBarcodeDecoder.h"
#include "hmm/HMMBarcodeMultiDecoder.h"
#include "hmm/TempDecodeData.h"
#include "scanline/BarcodeDecoder.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using bench::Scene;
using bench::frame;

// Skips the benchmark when the HMM model files are missing or a frame could
// not be rendered; tells whether it may go on.
bool ready(benchmark::State& state, const bench::Frame& f, bool needsModels) {
    if (f.empty()) {
        state.SkipWithError("the frame could not be rendered");
        return false;
    }
    if (needsModels && !bench::modelFiles().present()) {
        static const std::string message =
            "no model files in " + bench::modelsDir() + ": HMM benchmarks skipped until they are trained";
        state.SkipWithError(message.c_str());
        return false;
    }
    return true;
}

void report(benchmark::State& state, const bench::Frame& f, const DecodeResult& r) {
    state.counters["read"] = !f.reading.empty() && r.valid && r.barcode == f.reading ? 1 : 0;
    state.counters["hmm"] = r.valid && r.usedWholeImageWidth ? 1 : 0;
}

void BM_GreyScanline(benchmark::State& state, Scene scene, float curvature) {
    bench::Frame& f = frame(scene);
    if (!ready(state, f, false)) return;
    VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", 0);
    const KiroImageView<unsigned char> view = f.grayView();
    DecodeResult r;
    for (auto _ : state) {
        facade.decode(&view, 0, r, BCT_NONE, 0, curvature, false);
        benchmark::DoNotOptimize(r.valid);
    }
    report(state, f, r);
}
BENCHMARK_CAPTURE(BM_GreyScanline, sharp, Scene::Sharp, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GreyScanline, no_barcode, Scene::None, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GreyScanline, no_barcode_text, Scene::Text, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GreyScanline, mildly_blurred, Scene::Mild, 0.0f)->Unit(benchmark::kMicrosecond);
// Too blurred for the scan-line decoder: the cost of a failed attempt.
BENCHMARK_CAPTURE(BM_GreyScanline, blurred, Scene::Blurred, 0.0f)->Unit(benchmark::kMicrosecond);
// Every curvature angle of the options, as for a symbol on a can.
BENCHMARK_CAPTURE(BM_GreyScanline, sharp_all_angles, Scene::Sharp, -1.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GreyScanline, no_barcode_all_angles, Scene::None, -1.0f)->Unit(benchmark::kMicrosecond);

// The JNI road: a packed grey frame copied into the facade first.
void BM_GreyPacked(benchmark::State& state) {
    bench::Frame& f = frame(Scene::Sharp);
    if (!ready(state, f, false)) return;
    VexoBarcodeDecoder facade(DECODE_SCANLINE, "", "", 0);
    DecodeResult r;
    for (auto _ : state) {
        facade.decodeGray(f.gray.data(), f.width, f.height, 0, r, BCT_NONE, 0, 0.0f, false);
        benchmark::DoNotOptimize(r.valid);
    }
    report(state, f, r);
}
BENCHMARK(BM_GreyPacked)->Unit(benchmark::kMicrosecond);

void BM_Colour(benchmark::State& state, DecodeAlgorithm algorithm, Scene scene) {
    bench::Frame& f = frame(scene);
    if (!ready(state, f, algorithm != DECODE_SCANLINE)) return;
    const bench::ModelFiles models = bench::modelFiles();
    VexoBarcodeDecoder facade(algorithm, models.templates.c_str(), models.blurModel.c_str(), 0);
    const KiroImageView<KiroRGB> view = f.colourView();
    DecodeResult r;
    for (auto _ : state) {
        facade.decode(&view, 0, r, BCT_NONE, 0, 0.0f, false);
        benchmark::DoNotOptimize(r.valid);
    }
    report(state, f, r);
}
BENCHMARK_CAPTURE(BM_Colour, scanline_sharp, DECODE_SCANLINE, Scene::Sharp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Colour, hybrid_sharp, DECODE_HYBRID, Scene::Sharp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Colour, hybrid_blurred, DECODE_HYBRID, Scene::Blurred)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Colour, hybrid_no_barcode, DECODE_HYBRID, Scene::None)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Colour, hybrid_no_barcode_text, DECODE_HYBRID, Scene::Text)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Colour, hmm_blurred, DECODE_HMM, Scene::Blurred)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Colour, hmm_no_barcode, DECODE_HMM, Scene::None)->Unit(benchmark::kMicrosecond);

// A fixed-focus phone's preview: the luminance of the same frames through the
// grey path of the hybrid facade, beside BM_Colour above.
void BM_GreyHybrid(benchmark::State& state, Scene scene) {
    bench::Frame& f = frame(scene);
    if (!ready(state, f, true)) return;
    const bench::ModelFiles models = bench::modelFiles();
    VexoBarcodeDecoder facade(DECODE_HYBRID, models.templates.c_str(), models.blurModel.c_str(), 0);
    const KiroImageView<unsigned char> view = f.grayView();
    DecodeResult r;
    for (auto _ : state) {
        facade.decode(&view, 0, r, BCT_NONE, 0, 0.0f, false);
        benchmark::DoNotOptimize(r.valid);
    }
    report(state, f, r);
}
BENCHMARK_CAPTURE(BM_GreyHybrid, sharp, Scene::Sharp)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GreyHybrid, blurred, Scene::Blurred)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GreyHybrid, no_barcode, Scene::None)->Unit(benchmark::kMicrosecond);

// Cutting, resampling and sharpening the band: the first stage of every
// scan-line decode.
template <typename Pixel>
void BM_SetupDecode(benchmark::State& state) {
    bench::Frame& f = frame(Scene::Sharp);
    if (!ready(state, f, false)) return;
    BarcodeDecoder<float> decoder(0);
    const auto view = [&] {
        if constexpr (std::is_same_v<Pixel, KiroRGB>)
            return f.colourView();
        else
            return f.grayView();
    }();
    for (auto _ : state) {
        decoder.setupDecode(view);
        benchmark::DoNotOptimize(decoder.ready);
    }
    if (!decoder.ready) state.SkipWithError("setupDecode failed on the frame");
}
BENCHMARK_TEMPLATE(BM_SetupDecode, unsigned char)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SetupDecode, KiroRGB)->Unit(benchmark::kMicrosecond);

// The HMM path taken apart: the EAN-13 decoder of a multi-decoder, with the
// blurred frame preprocessed and decoded once as the colour pipeline does, so
// that its resampled signal and selected templates are in place.
struct HmmStage {
    std::unique_ptr<HMMBarcodeMultiDecoder> multi;
    HMMBarcodeDecoder* decoder = nullptr;
    TempDecodeData<float> temp;
    DecodeResult result;
    std::string error;

    HmmStage() {
        const bench::ModelFiles models = bench::modelFiles();
        multi = std::make_unique<HMMBarcodeMultiDecoder>(
            1, models.templates.c_str(), models.blurModel.c_str(), std::vector<BCDTypes>{EAN13});
        decoder = multi->get_decoder(EAN13);
        bench::Frame& f = frame(Scene::Blurred);
        multi->get_preprocessor().preprocess_and_find_limits(f.colourView(), 0, temp);
        if (decoder == nullptr || temp.stage < 3) {
            error = "preprocessing found no signal in the blurred frame";
            return;
        }
        temp.signalValues.assign(temp.signal.data, temp.signal.data + temp.signal.width);
        multi->get_blur_detector().compute_features(temp.signalValues, temp.leftLimit, temp.rightLimit,
                                                    temp.blurFeatures);
        temp.blur = multi->get_blur_detector().detect_blur(temp.blurFeatures, EAN13);
        temp.blurHint = false;
        temp.stage = 5;
        decoder->decode(result, temp);
        if (temp.resizedSignal.width == 0) error = "the HMM decoder did not get as far as partial decoding";
    }

    KiroImageView<float> signal() { return KiroImageView<float>(temp.resizedSignal); }
};

HmmStage* hmmStage(benchmark::State& state) {
    if (!ready(state, frame(Scene::Blurred), true)) return nullptr;
    static HmmStage stage;
    if (!stage.error.empty()) {
        state.SkipWithError(stage.error.c_str());
        return nullptr;
    }
    return &stage;
}

// One position: every allowed symbol fitted at every shifted placement.
void BM_HmmPartialDecodeDigit(benchmark::State& state) {
    HmmStage* s = hmmStage(state);
    if (s == nullptr) return;
    const KiroImageView<float> signal = s->signal();
    const unsigned position = unsigned(state.range(0));
    PartialDigitDecode& pd = s->decoder->get_partial_decodes().at(position);
    for (auto _ : state) {
        s->decoder->partial_decode_digit(signal, position, s->temp.resizeScale[0], s->temp.resizeScale[1],
                                         pd);
        benchmark::DoNotOptimize(pd.margin);
    }
}
BENCHMARK(BM_HmmPartialDecodeDigit)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_HmmPartialDecodeAll(benchmark::State& state) {
    HmmStage* s = hmmStage(state);
    if (s == nullptr) return;
    const KiroImageView<float> signal = s->signal();
    for (auto _ : state) {
        s->decoder->partial_decode_all(signal, s->temp.resizeScale[0], s->temp.resizeScale[1],
                                       s->decoder->get_partial_decodes());
        benchmark::DoNotOptimize(s->decoder->get_partial_decodes().data());
    }
}
BENCHMARK(BM_HmmPartialDecodeAll)->Unit(benchmark::kMicrosecond);

// One calibration of the decoder's own network over the partial decodings
// above, as its decode runs it.
void BM_HmmCalibrate(benchmark::State& state) {
    HmmStage* s = hmmStage(state);
    if (s == nullptr) return;
    const auto mode = BeliefPropagation::BPMode(s->multi->get_params().bp_mode);
    for (auto _ : state) {
        s->decoder->get_graph().initialize();
        s->decoder->get_graph().calibrate(mode);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HmmCalibrate)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
