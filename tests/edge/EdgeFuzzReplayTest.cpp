// Replays the edge fuzzer's seeds and every input that once made it fail
// (tests/fuzz/regressions/edge) through the line reader, with the fuzzer's
// own checks.
#include "../fuzz/EdgeFuzzInput.h"
#include "../fuzz/FuzzInputs.h"

#include <gtest/gtest.h>

TEST(EdgeFuzzReplay, NoInputBreaksTheChecks) {
    const auto all = fuzzinput::corpusAndRegressions("edge");
    ASSERT_FALSE(all.empty());
    std::vector<float> profile;
    for (const fuzzinput::SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(fuzzinput::checkEdgeInput(input.bytes.data(), input.bytes.size(), profile), "");
    }
}
