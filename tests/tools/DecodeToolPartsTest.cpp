// The parts of vexo-decode tested on their own: the file names of the
// debug images.
#include "decode/DebugImage.h"

#include <gtest/gtest.h>

using namespace decodetool;

namespace {

TEST(DebugImagePath, NumbersTheImagesOfSeveralFiles) {
    EXPECT_EQ(debugImagePath("out.png", 0, 1), "out.png");
    EXPECT_EQ(debugImagePath("dir/out.png", 1, 3), "dir/out-2.png");
    EXPECT_EQ(debugImagePath("out", 0, 2), "out-1");
}

} // namespace
