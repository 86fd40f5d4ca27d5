/*
 * Tests the checks and adjustments made before a decode: which frames and views are accepted,
 * which window a crop leaves, and which curvatures are replaced by 0. The views share the caller's
 * pixels, so the crop test compares pointers into its own buffer.
 */
#include "api/DecodeWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vexo;

TEST(DecodeWindow, FrameChecks)
{
    const unsigned char pixel = 0;
    struct Case {
        const void* pixels;
        unsigned int width, height, cropWidth;
        bool fits;
    };
    // Both sides may reach 65535 but not 65536, and a crop of 639 from 640 still leaves one
    // column. No row has a buffer of its full size, so the check must decide without reading
    // pixels.
    const Case cases[] = {
        {&pixel, 640, 480, 0, true},   {nullptr, 640, 480, 0, false}, {&pixel, 0, 480, 0, false},
        {&pixel, 640, 0, 0, false},    {&pixel, 640, 480, 639, true}, {&pixel, 640, 480, 640, false},
        {&pixel, 640, 480, 641, false}, {&pixel, 65535, 65535, 0, true}, {&pixel, 65536, 1, 0, false},
        {&pixel, 1, 65536, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameFits(c.pixels, c.width, c.height, c.cropWidth, 4), c.fits)
            << c.width << "x" << c.height << " crop " << c.cropWidth;

    unsigned char row[8] = {};
    KiroImageView<unsigned char> narrowStride(8, 1, 4, row);
    EXPECT_FALSE(viewFits(&narrowStride, 0));
    EXPECT_FALSE(viewFits<unsigned char>(nullptr, 0));
}

TEST(DecodeWindow, CropKeepsHalfOnTheLeftRoundedDown)
{
    std::vector<unsigned char> pixels(640 * 2);
    KiroImageView<unsigned char> frame(640, 2, 640, pixels.data());
    const auto even = workingView(frame, 10);
    EXPECT_EQ(even.width, 630u);
    EXPECT_EQ(even.data, pixels.data() + 5);
    const auto odd = workingView(frame, 11);
    EXPECT_EQ(odd.width, 629u);
    // 11 / 2 gives 5 columns on the left, and the other 6 come off the right: 640 - 11 = 629.
    EXPECT_EQ(odd.data, pixels.data() + 5);
    EXPECT_EQ(odd.stride, 640u);
    EXPECT_EQ(odd.height, 2u);
}

TEST(DecodeWindow, NonFiniteCurvatureIsFlat)
{
    EXPECT_EQ(finiteCurvature(NAN), 0.0f);
    EXPECT_EQ(finiteCurvature(INFINITY), 0.0f);
    EXPECT_EQ(finiteCurvature(-INFINITY), 0.0f);
    EXPECT_EQ(finiteCurvature(-1.0f), -1.0f);
    EXPECT_EQ(finiteCurvature(72.0f), 72.0f);
}
