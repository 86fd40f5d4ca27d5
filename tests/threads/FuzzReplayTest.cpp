// Replays the seed corpora of the facade and JNI fuzzers and every input that
// once made them fail (tests/fuzz/regressions), with the fuzzers' own
// checks, as part of the normal suite.

#include "../fuzz/FacadeFuzzInput.h"
#include "../fuzz/FuzzInputs.h"
#include "../fuzz/FuzzModels.h"
#ifdef VEXO_FUZZ_JNI_REPLAY
#include "../fuzz/JniFuzzInput.h"
#endif

#include <gtest/gtest.h>

#include <string>

using fuzzinput::corpusAndRegressions;
using fuzzinput::SavedInput;

TEST(FuzzReplay, FacadeInputs) {
    const auto all = corpusAndRegressions("facade");
    ASSERT_FALSE(all.empty());
    fuzzinput::FacadeFuzzer fuzzer(
        fuzzinput::chooseModels<fuzzinput::FacadeModels>("replay_tiny_templates.bin"));
    for (const SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(fuzzer.run(input.bytes.data(), input.bytes.size()), "");
        // The seeds stay meaningful: a sharp symbol repeated row by row reads.
        if (fuzzinput::isSeed(input) && input.name.find("-scanline-grey-row") != std::string::npos &&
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
    for (const SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        try {
            jnifuzz::runJniInput(input.bytes.data(), input.bytes.size(), models);
        } catch (const jnifuzz::JniFault& fault) {
            ADD_FAILURE() << fault.what();
        }
    }
}
#endif
