#pragma once
// A diagnosis printed as readable text, one section per stage, or as one
// JSON object with the same content.

#include "diagnose/Diagnosis.h"

#include <nlohmann/json.hpp>

#include <string>

namespace diagnose {

std::string textReport(const Diagnosis& diagnosis);
nlohmann::ordered_json jsonReport(const Diagnosis& diagnosis);

} // namespace diagnose
