#include "locate/BandCut.h"
#include "locate/BarRegionLocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using vexo::BarRegion;
using vexo::BarRegionLocator;

constexpr float pi = 3.14159265358979f;

// A light frame with a patch of dark bars of random widths (1 to 4 units of
// `unit` pixels) centred at (cx, cy), crossing the direction `degrees`,
// `length` pixels across the bars and `height` along them; each pixel the
// mean of 4 x 4 samples, as a camera's pixels average the scene.
std::vector<unsigned char> barsFrame(uint32_t w, uint32_t h, float cx, float cy, float degrees, float length,
                                     float height, float unit)
{
    std::mt19937 random(7);
    std::vector<bool> dark;
    for (bool ink = true; float(dark.size()) * unit < length; ink = !ink)
        dark.insert(dark.end(), 1 + random() % 4, ink);
    const float ux = std::cos(degrees * pi / 180.0f), uy = std::sin(degrees * pi / 180.0f);
    const auto level = [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        const float a = dx * ux + dy * uy + 0.5f * length, b = -dx * uy + dy * ux;
        if (a < 0.0f || a >= length || std::fabs(b) > 0.5f * height) return 220.0f;
        return dark[std::size_t(a / unit)] ? 30.0f : 220.0f;
    };
    std::vector<unsigned char> frame(std::size_t(w) * h, 220);
    const float margin = 0.5f * std::hypot(length, height) + 2.0f;
    for (uint32_t y = 0; y < h; ++y) {
        if (std::fabs(float(y) - cy) > margin) continue;
        for (uint32_t x = 0; x < w; ++x) {
            if (std::fabs(float(x) - cx) > margin) continue;
            float sum = 0.0f;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) sum += level(float(x) + 0.125f + 0.25f * float(i), float(y) + 0.125f + 0.25f * float(j));
            frame[std::size_t(y) * w + x] = static_cast<unsigned char>(std::lround(sum / 16.0f));
        }
    }
    return frame;
}

struct Case {
    float degrees;
    float cx, cy;
    float length, height, unit;
};

TEST(BarRegionLocator, FindsBarsAtAnyAngleWithTheirAxisAndExtent)
{
    const Case cases[] = {
        {0.0f, 320.0f, 240.0f, 380.0f, 200.0f, 4.0f},  // a symbol across a phone frame
        {30.0f, 250.0f, 200.0f, 300.0f, 120.0f, 3.0f}, // turned, off centre
        {90.0f, 400.0f, 260.0f, 260.0f, 150.0f, 2.0f}, // on its side
        {135.0f, 320.0f, 240.0f, 200.0f, 80.0f, 1.5f}, // small, thin bars
        {170.0f, 300.0f, 250.0f, 420.0f, 60.0f, 4.0f}, // short bars
    };
    BarRegionLocator locator;
    for (const Case& c : cases) {
        const std::vector<unsigned char> pixels = barsFrame(640, 480, c.cx, c.cy, c.degrees, c.length, c.height, c.unit);
        const std::vector<BarRegion>& regions = locator.locate({640, 480, 640, pixels.data()});
        ASSERT_FALSE(regions.empty()) << c.degrees;
        const BarRegion& r = regions.front();
        // The axis as a line: u and -u are the same axis.
        const float angle = std::atan2(r.uy, r.ux) * 180.0f / pi;
        const float gap = std::fabs(std::remainder(angle - c.degrees, 180.0f));
        EXPECT_LT(gap, 3.0f) << c.degrees << " found " << angle;
        EXPECT_NEAR(r.cx, c.cx, 0.06f * c.length) << c.degrees;
        EXPECT_NEAR(r.cy, c.cy, 0.06f * c.length) << c.degrees;
        // Within a few cells of the bars' extent, never short of it by more
        // than a cell: the scan measures the bars' ends on a band cut with
        // margins round the region.
        EXPECT_GT(2.0f * r.halfLength, c.length - locator.cellSize()) << c.degrees;
        EXPECT_LT(2.0f * r.halfLength, c.length + 5.0f * locator.cellSize()) << c.degrees;
        EXPECT_NEAR(2.0f * r.halfHeight, c.height, 5.0f * locator.cellSize()) << c.degrees;
    }
}

TEST(BarRegionLocator, FindsNothingInFramesWithoutBars)
{
    BarRegionLocator locator;
    std::vector<unsigned char> flat(640 * 480, 128);
    EXPECT_TRUE(locator.locate({640, 480, 640, flat.data()}).empty());
    // Sensor noise alone has no direction.
    std::mt19937 random(3);
    std::normal_distribution<float> noise(128.0f, 20.0f);
    for (unsigned char& p : flat) p = static_cast<unsigned char>(std::lround(std::fmin(255.0f, std::fmax(0.0f, noise(random)))));
    EXPECT_TRUE(locator.locate({640, 480, 640, flat.data()}).empty());
    // Frames too small to hold cells, and no frame at all.
    EXPECT_TRUE(locator.locate({7, 7, 7, flat.data()}).empty());
    EXPECT_TRUE(locator.locate({640, 480, 640, nullptr}).empty());
    EXPECT_TRUE(locator.locate({640, 480, 100, flat.data()}).empty());
}

TEST(BarRegionLocator, ReducesALargeFrameAndStillFindsASmallSymbol)
{
    // 4000 x 3000 with bars over 9 % of the width, 2 pixels a unit.
    const std::vector<unsigned char> pixels = barsFrame(4000, 3000, 1500.0f, 2000.0f, 20.0f, 360.0f, 200.0f, 2.0f);
    BarRegionLocator locator;
    const std::vector<BarRegion>& regions = locator.locate({4000, 3000, 4000, pixels.data()});
    ASSERT_FALSE(regions.empty());
    EXPECT_NEAR(regions.front().cx, 1500.0f, 30.0f);
    EXPECT_NEAR(regions.front().cy, 2000.0f, 30.0f);
}

TEST(BandCut, SamplesAlongTheLineAndClampsAtTheEdges)
{
    // A horizontal ramp: the value is the column.
    std::vector<unsigned char> ramp(200 * 10);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 200; ++x) ramp[y * 200 + x] = static_cast<unsigned char>(x);
    vexo::BandGeometry g;
    g.ox = 210.5f; // right to left from beyond the frame's right edge
    g.oy = 2.0f;
    g.ux = -1.0f;
    g.uy = 0.0f;
    g.width = 220;
    g.height = 3;
    std::vector<unsigned char> band;
    vexo::cutBand({200, 10, 200, ramp.data()}, g, band);
    ASSERT_EQ(band.size(), 220u * 3u);
    EXPECT_EQ(band[0], 199);      // clamped to the last column
    EXPECT_EQ(band[20], 190);     // halfway between the centres of columns 189 and 190
    EXPECT_EQ(band[219], 0);      // clamped to the first column
    g.ox = std::nanf("");         // a broken geometry samples the edge, not memory beyond it
    vexo::cutBand({200, 10, 200, ramp.data()}, g, band);
    EXPECT_EQ(band.size(), 220u * 3u);
}

TEST(BandCut, UnwrapsACylinderToEqualSteps)
{
    // Across a chord of 200 samples whose bars span 80 either way of the
    // centre at 90 degrees: the ends of the bars sit at +-45 degrees.
    const vexo::CylinderWarp warp = vexo::cylinderWarp(200, 80.0f, 90.0f);
    EXPECT_NEAR(warp.at(100.0f), 100.0f, 1e-4f); // the axis stays
    EXPECT_NEAR(warp.radius, 80.0f / std::sin(pi / 4.0f), 1e-3f);
    // Equal steps of angle: the columns' band positions follow the sine.
    const float step = 2.0f * warp.halfAngle / 200.0f;
    for (float x : {0.0f, 37.0f, 150.0f, 200.0f})
        EXPECT_NEAR(warp.at(x), 100.0f + warp.radius * std::sin(-warp.halfAngle + x * step), 1e-3f) << x;
    EXPECT_NEAR(warp.at(0.0f), 0.0f, 1e-3f); // the same chord
    EXPECT_NEAR(warp.at(200.0f), 200.0f, 1e-3f);
}

} // namespace
