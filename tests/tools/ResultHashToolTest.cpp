#include "ToolRunner.h"

#include <gtest/gtest.h>

namespace {

// The hash must not depend on how the frames are shared out between
// threads, or two runs of one build could disagree.
TEST(ResultHashTool, GivesTheSameHashesWithOneThreadOrMany) {
    tooltest::ScratchDir scratch;
    const auto one = tooltest::runTool("vexo-result-hash", {"--frames", "12", "--threads", "1"}, scratch.root());
    const auto many = tooltest::runTool("vexo-result-hash", {"--frames", "12", "--threads", "5"}, scratch.root());
    ASSERT_EQ(one.status, 0) << one.err;
    ASSERT_EQ(many.status, 0) << many.err;
    EXPECT_NE(one.out.find("scan "), std::string::npos) << one.out;
    EXPECT_EQ(one.out, many.out);
}

} // namespace
