// Replays the verifier fuzzer's seeds and every input that once made it
// fail (tests/fuzz/regressions/verify), with the fuzzer's own checks.
#include "../fuzz/FuzzInputs.h"
#include "../fuzz/VerifyFuzzInput.h"

#include <gtest/gtest.h>

TEST(VerifyFuzzReplay, NoInputBreaksTheChecks) {
    const auto all = fuzzinput::corpusAndRegressions("verify");
    ASSERT_FALSE(all.empty());
    for (const fuzzinput::SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(fuzzinput::checkVerifyInput(input.bytes.data(), input.bytes.size()), "");
    }
}
