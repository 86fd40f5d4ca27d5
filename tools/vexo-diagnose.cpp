// vexo-diagnose: why a frame does or does not read. Runs the colour
// pipeline's stages one by one on an image and prints what each found: the
// band and the scan-line attempt, the HMM signal and its limits, the blur
// estimates and the hybrid decision, each type's HMM decode taken apart
// (templates, guard fit, where it stopped, the candidates per position), and
// the facade's own result for comparison.
//
//     vexo-diagnose [--algorithm hybrid|hmm] [--profile N] [--row-offset N] [--blur S]
//                   [--templates F] [--blur-model F] [--json] IMAGE
//
// Exit status 0 when the diagnosis was made (whatever it found), 2 for a
// usage error, an image that cannot be read or unusable model files.

#include "LogToStderr.h"
#include "decode/ModelFiles.h"
#include "decode/ImageLoad.h"
#include "diagnose/Diagnose.h"
#include "diagnose/Report.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

namespace {

constexpr const char* programName = "vexo-diagnose";
enum ExitStatus { DIAGNOSED = 0, FAILED = 2 };

struct Options {
    std::string algorithm = "hybrid";
    int profile = 0;
    int rowOffset = 0;
    float blur = 0.0f;
    std::string templates;
    std::string blurModel;
    bool json = false;
    std::string file;
};

void addOptions(CLI::App& app, Options& o) {
    app.add_option("--algorithm", o.algorithm, "the pipeline diagnosed: hybrid or hmm")
        ->check(CLI::IsMember({"hybrid", "hmm"}))
        ->capture_default_str();
    app.add_option("--profile", o.profile, "device profile of the scan-line decoder and the facade, 0 to 255")
        ->check(CLI::Range(0, 255))
        ->capture_default_str();
    app.add_option("--row-offset", o.rowOffset, "rows between the frame's centre row and the decoded band")
        ->check(CLI::Range(-32768, 32767))
        ->capture_default_str();
    app.add_option("--blur", o.blur, "decode every type with this blur instead of the estimate (module widths)");
    app.add_option("--templates", o.templates, "symbol template model file (default: symbol_templates.bin)");
    app.add_option("--blur-model", o.blurModel, "blur model file (default: blur_model.bin)");
    app.add_flag("--json", o.json, "print the diagnosis as one JSON object");
    app.add_option("IMAGE", o.file, "PNG, JPEG, BMP, GIF, PGM or PPM file")->required();
}

int fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    return FAILED;
}

int run(const Options& options, bool blurGiven) {
    if (blurGiven && !(std::isfinite(options.blur) && options.blur >= 0.0f))
        return fail("--blur: not a finite number of at least 0");
    const decodetool::AlgorithmChoice choice =
        decodetool::chooseAlgorithm(options.algorithm, options.templates, options.blurModel);
    if (!choice.error.empty()) return fail(choice.error);
    if (choice.algorithm == DECODE_SCANLINE) return fail(choice.notice + "; the HMM stages need both model files");

    std::string error;
    const std::optional<decodetool::LoadedImage> image = decodetool::loadImage(options.file, error);
    if (!image) return fail(options.file + ": cannot read image: " + error);

    diagnose::Settings settings;
    settings.algorithm = choice.algorithm;
    settings.profile = options.profile;
    settings.rowOffset = options.rowOffset;
    settings.overrideBlur = blurGiven;
    settings.blur = options.blur;
    settings.templates = choice.templates;
    settings.blurModel = choice.blurModel;
    const std::optional<diagnose::Diagnosis> diagnosis = diagnose::diagnoseImage(options.file, *image, settings, error);
    if (!diagnosis) return fail(error);

    if (options.json)
        std::cout << diagnose::jsonReport(*diagnosis).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << "\n";
    else
        std::cout << diagnose::textReport(*diagnosis);
    std::cout.flush();
    if (!std::cout) return fail("cannot write to standard output");
    return DIAGNOSED;
}

} // namespace

int main(int argc, char** argv) {
    toolcommon::logToStderr("vexo-diagnose");
    Options options;
    CLI::App app("Shows, stage by stage, how the colour pipeline decodes an image.\nModels folder: " +
                     decodetool::defaultModelsDir(),
                 programName);
    addOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? DIAGNOSED : FAILED;
    }
    try {
        return run(options, app.count("--blur") > 0);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
