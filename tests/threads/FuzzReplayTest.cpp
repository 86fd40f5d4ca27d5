// Replays the seed corpora of the facade and JNI fuzzers and every input that
// once made them fail (tests/fuzz/regressions), with the fuzzers' own
// checks, as part of the normal suite.

#include "../fuzz/FacadeFuzzInput.h"
#include "../fuzz/FuzzModels.h"
#ifdef VEXO_FUZZ_JNI_REPLAY
#include "../fuzz/JniFuzzInput.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The files of tests/fuzz/<folder>/<target>, in name order.
std::vector<Input> inputs(const std::string& folder, const std::string& target) {
    std::vector<Input> out;
    const fs::path dir = fs::path(VEXO_SOURCE_DIR) / "tests" / "fuzz" / folder / target;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        out.push_back({folder + "/" + target + "/" + entry.path().filename().string(),
                       std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(out.begin(), out.end(), [](const Input& a, const Input& b) { return a.name < b.name; });
    return out;
}

std::vector<Input> corpusAndRegressions(const std::string& target) {
    std::vector<Input> all = inputs("corpus", target);
    const std::vector<Input> regressions = inputs("regressions", target);
    all.insert(all.end(), regressions.begin(), regressions.end());
    return all;
}

} // namespace

TEST(FuzzReplay, FacadeInputs) {
    const auto all = corpusAndRegressions("facade");
    ASSERT_FALSE(all.empty());
    fuzzinput::FacadeFuzzer fuzzer(
        fuzzinput::chooseModels<fuzzinput::FacadeModels>("replay_tiny_templates.bin"));
    for (const Input& input : all) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(fuzzer.run(input.bytes.data(), input.bytes.size()), "");
        // The seeds stay meaningful: a sharp symbol repeated row by row reads.
        if (input.name.find("corpus/") == 0 && input.name.find("-scanline-grey-row") != std::string::npos &&
            input.name.find("curved") == std::string::npos) {
            EXPECT_TRUE(fuzzer.lastResult().valid) << fuzzer.lastResult().barcode;
        }
    }
}

#ifdef VEXO_FUZZ_JNI_REPLAY
TEST(FuzzReplay, JniInputs) {
    const auto all = corpusAndRegressions("jni");
    ASSERT_FALSE(all.empty());
    const auto models = fuzzinput::chooseModels<jnifuzz::JniModels>("replay_jni_tiny_templates.bin");
    for (const Input& input : all) {
        SCOPED_TRACE(input.name);
        try {
            jnifuzz::runJniInput(input.bytes.data(), input.bytes.size(), models);
        } catch (const jnifuzz::JniFault& fault) {
            ADD_FAILURE() << fault.what();
        }
    }
}
#endif
