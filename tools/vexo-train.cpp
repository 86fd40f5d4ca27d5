// vexo-train: learns the HMM decoder's two model files from symbols rendered
// by synth/ and writes them to a folder.
//
//   vexo-train --out DIR [--seed S] [--quick] [--threads T] [--windows N] [--frames N]
//
// writes DIR/symbol_templates.bin (symbol templates, then the two guard
// templates, per blur level) and DIR/blur_model.bin (the per-type blur
// regressions and the type classifier). The same seed gives the same bytes,
// whatever the thread count. --quick makes small models in seconds (for
// tests); the shipped models in data/models are a full run with the default
// seed. Blur levels are in the models' blur unit: blurLevelPerSigma
// (train/TrainingPlan.h) times the point-spread sigma in module widths.

#include "LogToStderr.h"
#include "train/ModelTrainer.h"
#include "ProgressBar.h"
#include "train/TrainingPlan.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

int main(int argc, char** argv) {
    toolcommon::logToStderr("vexo-train");
    std::string out;
    uint64_t seed = 1;
    bool quick = false;
    bool quiet = false;
    int windows = 0;
    int frames = 0;
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());

    CLI::App app("Learns the symbol template and blur model files of the HMM decoder from rendered symbols.");
    app.add_option("--out", out, "output folder (created when missing)")->required();
    app.add_option("--seed", seed, "random seed; the same seed gives the same files")->capture_default_str();
    app.add_flag("--quick", quick, "small models in seconds, for tests");
    app.add_option("--threads", threads, "worker threads (the files do not depend on it)")
        ->check(CLI::Range(1u, 256u))
        ->capture_default_str();
    app.add_flag("--quiet", quiet, "no progress bar");
    app.add_option("--windows", windows, "rendered windows per template (overrides the plan)")
        ->check(CLI::Range(2, 1000000));
    app.add_option("--frames", frames, "rendered frames per type for the blur model (overrides the plan)")
        ->check(CLI::Range(2, 1000000));
    CLI11_PARSE(app, argc, argv);

    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec || !std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "vexo-train: cannot create the folder %s\n", out.c_str());
        return 1;
    }

    train::TrainingPlan plan = quick ? train::quickPlan(seed) : train::fullPlan(seed);
    plan.threads = threads;
    if (windows > 0) plan.windowsPerTemplate = windows;
    if (frames > 0) plan.framesPerType = frames;
    toolcommon::ProgressBar bar;
    train::Progress progress;
    if (!quiet)
        progress = [&bar](const char* stage, size_t done, size_t total) { bar.show(done, total, stage); };
    const train::TrainedModels models = train::trainModels(plan, progress);
    bar.finish();

    std::string error;
    if (!train::writeModels(models, out, &error)) {
        std::fprintf(stderr, "vexo-train: %s\n", error.c_str());
        return 1;
    }
    if (!quiet)
        std::fprintf(stderr, "vexo-train: %u symbol templates, %u guard templates, %zu blur models in %s\n",
                     models.symbols.get_n_templates(), models.guards.get_n_templates(),
                     models.blur.get_models().size(), out.c_str());
    return 0;
}
