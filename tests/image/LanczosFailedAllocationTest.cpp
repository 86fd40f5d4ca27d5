// A resampling whose allocation fails must leave its workspace as good as a
// fresh one: the next call with sizes used before reads its tables whole.

#include "image/LanczosResize.h"
#include "../common/FailingAllocation.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace {

struct Band {
    uint32_t width, height;
    std::vector<float> pixels;
    Band(uint32_t w, uint32_t h) : width(w), height(h), pixels(std::size_t(w) * h)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = float((i * 37) % 251);
    }
    KiroImageView<float> view() { return KiroImageView<float>(width, height, width, pixels.data()); }
};

std::vector<float> resized(Band& source, uint32_t outWidth, LanczosWorkspace& workspace) {
    Band out(outWidth, source.height);
    EXPECT_TRUE(resizeImageKiroLanczos<float>(source.view(), out.view(), true, workspace));
    return out.pixels;
}

// Stretching 160 columns to 190 takes 6 taps a sample, shrinking 220 to 190
// more: a failed rebuild for the second must not leave the first's key on
// tables sized for neither.
TEST(LanczosWorkspace, AFailedAllocationLeavesTablesThatAreRebuiltWhole) {
    Band narrow(160, 5), wide(220, 5);
    LanczosWorkspace fresh;
    const std::vector<float> expected = resized(narrow, 190, fresh);
    for (long failAt = 0;; ++failAt) {
        LanczosWorkspace workspace;
        resized(narrow, 190, workspace);
        bool failed = false;
        failing_allocation::failAhead(failAt);
        try {
            Band out(190, wide.height);
            resizeImageKiroLanczos<float>(wide.view(), out.view(), true, workspace);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        failing_allocation::disarm();
        EXPECT_EQ(resized(narrow, 190, workspace), expected) << "allocation " << failAt << " failed";
        if (!failed) break; // every allocation of the wide call has failed once
    }
}

} // namespace
