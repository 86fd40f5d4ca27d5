#pragma once
// The whole training: symbol templates and guard templates for every blur
// level of the plan, then the blur models, and the two model files.

#include "train/TrainingPlan.h"

#include "models/BlurDetector.h"
#include "models/SymbolTemplateSet.h"

#include <cstddef>
#include <functional>
#include <string>

namespace train {

struct TrainedModels {
    SymbolTemplateSet<float> symbols;
    SymbolTemplateSet<float> guards;
    BlurDetector blur{1};
};

// Told the stage name, the work done and the total, one call at a time.
using Progress = std::function<void(const char* stage, size_t done, size_t total)>;

TrainedModels trainModels(const TrainingPlan& plan, const Progress& progress = {});

// File names inside the output folder.
constexpr const char* templateFileName = "symbol_templates.bin";
constexpr const char* blurFileName = "blur_model.bin";

// Writes DIR/symbol_templates.bin and DIR/blur_model.bin (the folder must
// exist); false with a message in error when a file cannot be written.
bool writeModels(const TrainedModels& models, const std::string& dir, std::string* error);

} // namespace train
