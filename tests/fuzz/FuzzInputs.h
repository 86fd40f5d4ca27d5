#pragma once

// The inputs a fuzz target is replayed on in the normal suite: its committed
// seeds (tests/fuzz/corpus/<target>) and every input that once made it fail
// (tests/fuzz/regressions/<target>), each named by its folder and file.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fuzzinput {

struct SavedInput {
    std::string name; // e.g. "corpus/facade/ean13-hmm-colour-view"
    std::vector<uint8_t> bytes;
};

// The files of tests/fuzz/<folder>/<target>, in name order.
inline std::vector<SavedInput> savedInputs(const std::string& folder, const std::string& target) {
    namespace fs = std::filesystem;
    std::vector<SavedInput> out;
    const fs::path dir = fs::path(VEXO_SOURCE_DIR) / "tests" / "fuzz" / folder / target;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.push_back({folder + "/" + target + "/" + entry.path().filename().string(),
                       std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(out.begin(), out.end(),
              [](const SavedInput& a, const SavedInput& b) { return a.name < b.name; });
    return out;
}

inline std::vector<SavedInput> corpusAndRegressions(const std::string& target) {
    std::vector<SavedInput> all = savedInputs("corpus", target);
    const std::vector<SavedInput> regressions = savedInputs("regressions", target);
    all.insert(all.end(), regressions.begin(), regressions.end());
    return all;
}

inline bool isSeed(const SavedInput& input) {
    return input.name.rfind("corpus/", 0) == 0;
}

} // namespace fuzzinput
