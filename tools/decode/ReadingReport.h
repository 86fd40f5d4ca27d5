#pragma once
// How a reading is printed: one text line, or one JSON object.

#include "decode/FrameDecoder.h"

#include <nlohmann/json.hpp>

#include <string>

namespace decodetool {

// "EAN-13", "UPC-A", "EAN-8" or "UPC-E"; empty for any other value.
std::string typeName(int32_t bcType);

// "FILE: BARCODE (TYPE)" for a valid reading, "FILE: no barcode" otherwise;
// with `runInfo` the colour path's per-type report follows on indented lines.
std::string readingText(const std::string& file, const Reading& reading, bool runInfo);

// The fields of a reading, and with `runInfo` the per-type report as "runInfos".
nlohmann::ordered_json readingJson(const std::string& file, const Reading& reading, bool runInfo);

// The line for a file that could not be read.
nlohmann::ordered_json errorJson(const std::string& file, const std::string& message);

} // namespace decodetool
