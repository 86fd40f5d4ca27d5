#pragma once
// Runs every stage of a diagnosis on one image.

#include "diagnose/Diagnosis.h"
#include "diagnose/Settings.h"
#include "decode/ImageLoad.h"

#include <optional>
#include <string>

namespace diagnose {

// Nothing, with `error` saying why, when the models cannot be used.
std::optional<Diagnosis> diagnoseImage(const std::string& file, const decodetool::LoadedImage& image,
                                       const Settings& settings, std::string& error);

} // namespace diagnose
