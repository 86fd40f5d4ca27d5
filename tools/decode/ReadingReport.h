#pragma once
// How a reading is printed: one text line, or one JSON object.

#include "decode/FrameDecoder.h"

#include <nlohmann/json.hpp>

#include <string>

namespace decodetool {

// A frame's clockwise turn in degrees split into the quarter turn nearest to
// it (0, 90, 180 or -90) and the tilt left over (-45 to 45): 350 is a tilt
// of -10, 170 a rotation of 180 and a tilt of -10.
struct Turn {
    int rotation = 0;
    int tilt = 0;
};
Turn turnOf(int degrees);

// "EAN-13", "UPC-A", "EAN-8" or "UPC-E"; empty for any other value.
std::string typeName(int32_t bcType);

// "FILE: BARCODE (TYPE)" for a valid reading, "FILE: no barcode" otherwise.
// With `scan` a valid reading also names the band, the turn and, when it was
// narrower than the frame, the window of columns that gave it;
// with `runInfo` the colour path's per-type report follows on indented lines.
std::string readingText(const std::string& file, const Reading& reading, bool scan, bool runInfo);

// The fields of a reading, and with `runInfo` the per-type report as "runInfos".
nlohmann::ordered_json readingJson(const std::string& file, const Reading& reading, bool runInfo);

// The line for a file that could not be read.
nlohmann::ordered_json errorJson(const std::string& file, const std::string& message);

} // namespace decodetool
