// Replays the model file fuzzers' seeds and every input that once made them
// fail (tests/fuzz/regressions/templates, .../blur_model) through the two
// file readers and what uses a loaded model; the seeds load whole.
#include "../fuzz/BlurModelFuzzInput.h"
#include "../fuzz/FuzzInputs.h"
#include "../fuzz/TemplateFileFuzzInput.h"

#include <gtest/gtest.h>

TEST(ModelFuzzReplay, TemplateFiles) {
    const auto all = fuzzinput::corpusAndRegressions("templates");
    ASSERT_FALSE(all.empty());
    for (const fuzzinput::SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        const bool loaded = fuzzinput::runTemplateFile(input.bytes.data(), input.bytes.size());
        // A seed that holds only the start of a file does not load.
        const bool whole = fuzzinput::isSeed(input) && input.name.find("-start") == std::string::npos;
        EXPECT_TRUE(loaded || !whole);
    }
}

TEST(ModelFuzzReplay, BlurModelFiles) {
    const auto all = fuzzinput::corpusAndRegressions("blur_model");
    ASSERT_FALSE(all.empty());
    for (const fuzzinput::SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        const bool loaded = fuzzinput::runBlurModelFile(input.bytes.data(), input.bytes.size());
        EXPECT_TRUE(loaded || !fuzzinput::isSeed(input));
    }
}
