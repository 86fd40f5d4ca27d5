// Replays the reader fuzzer's seeds and every input that once made it fail
// (tests/fuzz/regressions/reader) through vexo::Reader, with the fuzzer's
// own checks, one fuzzer (and so one set of readers) for all of them.
#include "../fuzz/FuzzInputs.h"
#include "../fuzz/ReaderFuzzInput.h"

#include <gtest/gtest.h>

TEST(ReaderFuzzReplay, SeedsReadAndNoInputBreaksTheChecks) {
    const auto all = fuzzinput::corpusAndRegressions("reader");
    ASSERT_FALSE(all.empty());
    fuzzinput::ReaderFuzzer fuzzer;
    for (const fuzzinput::SavedInput& input : all) {
        SCOPED_TRACE(input.name);
        EXPECT_EQ(fuzzer.run(input.bytes.data(), input.bytes.size()), "");
        // The seeds of sharp flat symbols stay meaningful: each reads.
        const bool sharpFlat = input.name.find("blurred") == std::string::npos &&
                               input.name.find("curved") == std::string::npos &&
                               input.name.find("empty") == std::string::npos;
        if (fuzzinput::isSeed(input) && sharpFlat) {
            EXPECT_FALSE(fuzzer.lastRead().empty());
        }
    }
}
