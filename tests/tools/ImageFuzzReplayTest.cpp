// Replays the image-file fuzzer's seeds and every file that once made it
// fail (tests/fuzz/regressions/image) through the tools' image reader, with
// the fuzzer's own checks.
#include "../fuzz/FuzzInputs.h"
#include "../fuzz/ImageFuzzInput.h"

#include <gtest/gtest.h>

TEST(ImageFuzzReplay, SeedsDecodeAndNoInputBreaksTheChecks) {
    const auto all = fuzzinput::corpusAndRegressions("image");
    ASSERT_FALSE(all.empty());
    for (const fuzzinput::SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(fuzzinput::checkImageFile(input.bytes.data(), input.bytes.size()), "");
        if (!fuzzinput::isSeed(input)) continue;
        // Every seed is a whole image, so that mutations start from a file
        // that reaches the pixels.
        std::string error;
        EXPECT_TRUE(decodetool::decodeImage({input.bytes.begin(), input.bytes.end()}, error)) << error;
    }
}
