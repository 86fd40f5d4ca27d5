#pragma once

// Arbitrary bytes as a blur model file (after a first byte that picks the
// device profile), and whatever loads is used: features of a fixed signal,
// blur estimates for every type, the type classifier and a save. Shared by
// the libFuzzer target fuzz_blur_model and the test that replays its corpus
// and the inputs that once failed (tests/models/ModelFuzzReplayTest.cpp).
#include "models/BlurDetector.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace fuzzinput {

// Whether the bytes loaded as a whole file.
inline bool runBlurModelFile(const uint8_t* data, std::size_t size) {
    // The first byte picks the device profile, the rest is the file.
    if (size == 0) return false;
    BlurDetector detector(data[0] % 3);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!detector.load(in)) return false;

    std::vector<float> s(160);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 30.0f + float((i * 29) % 200);
    std::vector<float> features;
    if (detector.compute_features(s, 25.0f, 130.0f, features))
        for (BCDTypes type : {EAN13, EAN8, UPCE, BCD_NONE}) detector.detect_blur(features, type);
    detector.detect_encoding(features);
    detector.detect_encoding(std::vector<float>(35, 1.0f));

    std::ostringstream out;
    detector.save(out);
    return true;
}

} // namespace fuzzinput
