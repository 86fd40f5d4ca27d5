#pragma once

// The HMM model files the facade fuzzers and their replay test load: the
// trained files of data/models when both are there, else the small
// hand-made template file of the HMM tests (written under the build
// directory) without a blur model, which still lets DECODE_HMM decode.

#include "../hmm/TinyModels.h"

#include <filesystem>
#include <string>

namespace fuzzinput {

inline std::string trainedModelsDir() {
    return std::string(VEXO_SOURCE_DIR) + "/data/models/";
}

template <typename Models>
Models chooseModels(const std::string& tinyName) {
    const std::string dir = trainedModelsDir();
    Models m{dir + "symbol_templates.bin", dir + "blur_model.bin"};
    std::error_code ec;
    if (std::filesystem::file_size(m.templates, ec) > 0 && !ec &&
        std::filesystem::file_size(m.blurModel, ec) > 0 && !ec)
        return m;
    return Models{tiny::writeModelFile(tinyName, tiny::makeSymbolSet(), tiny::makeGuardSet()), ""};
}

} // namespace fuzzinput
