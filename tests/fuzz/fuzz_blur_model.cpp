// Feeds arbitrary bytes to the blur model file reader and uses whatever
// loads: features of a fixed signal, blur estimates for every type and the
// type classifier.
#include "models/BlurDetector.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The first byte picks the device profile, the rest is the file.
    if (size == 0) return 0;
    BlurDetector detector(data[0] % 3);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!detector.load(in)) return 0;

    std::vector<float> s(160);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = 30.0f + float((i * 29) % 200);
    std::vector<float> features;
    if (detector.compute_features(s, 25.0f, 130.0f, features))
        for (BCDTypes type : {EAN13, EAN8, UPCE, BCD_NONE}) detector.detect_blur(features, type);
    detector.detect_encoding(features);
    detector.detect_encoding(std::vector<float>(35, 1.0f));

    std::ostringstream out;
    detector.save(out);
    return 0;
}
