#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "image/CircularDewarp.h"

namespace {

// Source columns hold x * x + 100 y (row y), so that an interpolation shows
// which columns it mixed and with what weight.
struct Strip {
    uint32_t width, height;
    std::vector<float> pixels;
    Strip(uint32_t w, uint32_t h, bool pattern) : width(w), height(h), pixels(std::size_t(w) * h, -1.0f) {
        if (!pattern) return;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) pixels[y * w + x] = float(x * x + 100 * y);
    }
    KiroImageView<float> view() { return KiroImageView<float>(width, height, width, pixels.data()); }
    float at(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

struct Call {
    short rows, sourceWidth;
    float centre, firstAngle, lastAngle, angleStep;
    short sourceFirst, sourceCount, destFirst, destLast;
};

void dewarp(Strip& source, Strip& dest, const Call& c) {
    dewarpImageCircularCenteredHelper<float>(source.view(), c.rows, c.sourceWidth, c.centre, c.firstAngle,
                                             c.lastAngle, c.angleStep, c.sourceFirst, c.sourceCount, 0,
                                             c.destFirst, c.destLast, 0, dest.view());
}

} // namespace

TEST(DewarpImageCircularCenteredHelper, TinyAnglesReproduceTheSource) {
    Strip source(12, 2, true);
    Strip dest(12, 2, false);
    // Angles of about 1e-4 (sin θ / θ ≈ 1), destination 1 ... 12 onto source 1 ... 12.
    dewarp(source, dest, {2, 12, 6.5f, -1e-4f, 1e-4f, 2e-4f / 11, 1, 12, 1, 12});
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 12; ++x)
            EXPECT_NEAR(dest.at(x, y), source.at(x, y), 0.01f) << x << ", " << y;
}

TEST(DewarpImageCircularCenteredHelper, InterpolatesBetweenTheTwoNearestColumns) {
    // Destination 1 ... 5 spread over 13 source columns: column 1 (0-based)
    // lands on u = 3.25, i.e. 0.75 of column 3 and 0.25 of column 4.
    Strip source(16, 1, true);
    Strip dest(5, 1, false);
    dewarp(source, dest, {1, 16, 3.0f, 1e-4f, 1e-4f, 0.0f, 1, 14, 1, 5});
    EXPECT_NEAR(dest.at(1, 0), 0.75f * 9 + 0.25f * 16, 1e-3f);
    EXPECT_NEAR(dest.at(0, 0), 0.0f, 1e-3f);
    EXPECT_NEAR(dest.at(4, 0), 169.0f, 1e-3f);
}

TEST(DewarpImageCircularCenteredHelper, ZeroAngleCopiesTheSameColumn) {
    // The angle runs -0.5, -0.25, 0, 0.25: the third column (0-based 2) is a
    // straight copy whatever the mapping says.
    Strip source(8, 3, true);
    Strip dest(8, 3, false);
    dewarp(source, dest, {3, 8, 2.5f, -0.5f, 0.25f, 0.25f, 5, 3, 1, 4});
    for (uint32_t y = 0; y < 3; ++y) EXPECT_EQ(dest.at(2, y), source.at(2, y));
    // Only destination columns 0 ... 3 are written.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 4; x < 8; ++x) EXPECT_EQ(dest.at(x, y), -1.0f);
}

TEST(DewarpImageCircularCenteredHelper, PositionsOutsideTheSourceReadTheEdge) {
    Strip source(8, 1, true);
    Strip dest(6, 1, false);
    // Source positions -6 ... -1: all read column 0.
    dewarp(source, dest, {1, 8, 3.5f, 1e-4f, 1e-4f, 0.0f, -5, 6, 1, 6});
    for (uint32_t x = 0; x < 6; ++x) EXPECT_FLOAT_EQ(dest.at(x, 0), 0.0f) << x;
    // Positions 6 ... 11 with sourceWidth 5: column 4 (the view is wider).
    dewarp(source, dest, {1, 5, 3.5f, 1e-4f, 1e-4f, 0.0f, 7, 6, 1, 6});
    for (uint32_t x = 0; x < 6; ++x) EXPECT_FLOAT_EQ(dest.at(x, 0), 16.0f) << x;
}

TEST(DewarpImageCircularCenteredHelper, BadArgumentsStayInsideTheViews) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // A zero first angle makes every position 0/0: those read column 0,
    // while the column at angle 0 itself is copied.
    Strip source(8, 2, true);
    Strip dest(8, 2, false);
    dewarp(source, dest, {2, 8, 4.5f, 0.0f, 0.7f, 0.1f, 1, 8, 1, 8});
    EXPECT_EQ(dest.at(0, 1), source.at(0, 1));
    for (uint32_t x = 1; x < 8; ++x) EXPECT_EQ(dest.at(x, 1), source.at(0, 1)) << x;

    // Arguments beyond both views (ASan watches the reads and writes).
    const Call wild[] = {
        {2, 8, 4.5f, nan, nan, nan, 1, 8, 1, 8},
        {2, 8, inf, 0.2f, 0.3f, 0.01f, 1, 8, 1, 8},
        {2, 8, 4.5f, 0.2f, 0.3f, 0.0f, 1, 8, 1, 8}, // span 0
        {200, 300, 4.5f, 0.2f, 0.3f, 0.01f, -400, 30000, -5, 300},
        {2, 300, 0.0f, 1e-30f, 1e-30f, 0.0f, 32767, 32767, 1, 8}, // positions near 2^31
        {2, 8, 0.0f, -1.0f, -1.0f, 0.5f, 1, 8, 1, 8},             // θ reaches 0 at column 2
        {2, 8, 4.5f, 0.2f, 0.3f, 0.01f, 1, 8, 1, 300},
    };
    for (const Call& c : wild) {
        Strip narrow(4, 1, false);
        dewarp(source, narrow, c);
        for (float v : narrow.pixels) EXPECT_TRUE(std::isnan(v) || (v >= 0.0f && v <= 149.0f)) << v;
    }

    // rows <= 0 and a zero sourceWidth write nothing.
    Strip untouched(8, 2, false);
    dewarp(source, untouched, {0, 8, 4.5f, 0.2f, 0.3f, 0.01f, 1, 8, 1, 8});
    dewarp(source, untouched, {-3, 8, 4.5f, 0.2f, 0.3f, 0.01f, 1, 8, 1, 8});
    dewarp(source, untouched, {2, 0, 4.5f, 0.2f, 0.3f, 0.01f, 1, 8, 1, 8});
    EXPECT_EQ(untouched.pixels, std::vector<float>(16, -1.0f));
}
