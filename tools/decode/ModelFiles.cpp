/*
 * Settles which decoding algorithm runs and which model files it reads. Paths given by the caller
 * win; the others are looked up in a models directory found relative to the running executable, or
 * else in the source tree's. Each file is tried before the choice is returned, so a missing one
 * shows up as an error or a notice here.
 */
#include "decode/ModelFiles.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace decodetool {

namespace fs = std::filesystem;

namespace {

constexpr const char* templatesName = "symbol_templates.bin";
constexpr const char* blurModelName = "blur_model.bin";

fs::path executableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

// A regular file that opens and holds at least one byte.
bool isReadableFile(const std::string& path) {
    std::error_code ec;
    // On failure file_size returns a huge value, not 0, so the error code is tested after it.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) == 0 || ec) return false;
    return std::ifstream(path, std::ios::binary).good();
}

} // namespace

std::string defaultModelsDir() {
    const fs::path exeDir = executableDir();
    if (!exeDir.empty()) {
        const fs::path installed = (exeDir / VEXO_INSTALLED_MODELS_DIR).lexically_normal();
        std::error_code ec;
        // Only the installed directory is tested for existence; the fallback is returned
        // unchecked.
        if (fs::is_directory(installed, ec)) return installed.string();
    }
    return VEXO_SOURCE_MODELS_DIR;
}

AlgorithmChoice chooseAlgorithm(const std::string& requested, const std::string& templates,
                                const std::string& blurModel) {
    AlgorithmChoice choice;
    if (requested == "scanline") return choice;

    const std::string dir = defaultModelsDir();
    choice.templates = templates.empty() ? (fs::path(dir) / templatesName).string() : templates;
    choice.blurModel = blurModel.empty() ? (fs::path(dir) / blurModelName).string() : blurModel;
    // Any request other than "scanline" and "hmm" ends up as hybrid.
    choice.algorithm = requested == "hmm" ? DECODE_HMM : DECODE_HYBRID;

    const bool defaultsOnly = templates.empty() && blurModel.empty();
    for (const std::string* path : {&choice.templates, &choice.blurModel}) {
        if (isReadableFile(*path)) continue;
        // Naming even one path rules out the fallback, so a file the user asked for is never
        // silently ignored.
        if (choice.algorithm == DECODE_HYBRID && defaultsOnly) {
            // Resets the paths and algorithm already filled in, so it must precede the notice.
            choice = AlgorithmChoice{};
            choice.notice = "no model files in " + dir + ": decoding with --algorithm scanline";
            return choice;
        }
        choice.error = "cannot read model file " + *path;
        return choice;
    }
    return choice;
}

} // namespace decodetool
