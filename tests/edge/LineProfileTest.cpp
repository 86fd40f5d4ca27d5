#include "edge/LineProfile.h"
#include "edge/UpcEanLineReader.h"

#include "EdgeSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using vexo::edge::GreyView;
using vexo::edge::sampleColumn;
using vexo::edge::SampledLine;
using vexo::edge::sampleLine;
using vexo::edge::sampleRow;

// A ramp image: pixel (x, y) = 2x + 3y, so that bilinear reads are exact.
struct Ramp {
    int w = 40, h = 30;
    std::vector<uint8_t> pixels;
    Ramp() : pixels(std::size_t(40 * 30)) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[std::size_t(y * w + x)] = uint8_t(2 * x + 3 * y);
    }
    GreyView view() const { return GreyView(pixels.data(), w, h, w); }
};

TEST(LineProfile, RowsColumnsAndLinesReadTheRightPixels) {
    const Ramp ramp;
    std::vector<float> out;
    SampledLine line = sampleRow(ramp.view(), 10, 3, out);
    ASSERT_EQ(out.size(), 40u);
    EXPECT_EQ(line.count, 40);
    EXPECT_FLOAT_EQ(out[5], 2 * 5 + 3 * 10); // rows 9..11 averaged
    // The library's image views give the same reads.
    const KiroImageViewConst<unsigned char> kiro(40, 30, 40, ramp.pixels.data());
    sampleRow(kiro, 10, 3, out);
    EXPECT_FLOAT_EQ(out[5], 2 * 5 + 3 * 10);
    line = sampleColumn(ramp.view(), 7, 1, out);
    ASSERT_EQ(out.size(), 30u);
    EXPECT_FLOAT_EQ(out[29], 2 * 7 + 3 * 29);
    // At the border only the rows inside count.
    sampleRow(ramp.view(), 0, 5, out);
    EXPECT_FLOAT_EQ(out[0], 3.0f); // rows 0..2: mean 3

    // A diagonal line: one sample a pixel of its length, bilinear.
    line = sampleLine(ramp.view(), 2.0f, 3.0f, 14.0f, 12.0f, 1, out);
    ASSERT_EQ(line.count, 16); // length 15
    EXPECT_NEAR(out[0], 2 * 2 + 3 * 3, 1e-4);
    EXPECT_NEAR(out[10], 2 * (2 + 8.0) + 3 * (3 + 6.0), 1e-3);
    float x = 0, y = 0;
    line.pointAt(10.5f, x, y);
    EXPECT_NEAR(x, 10.0f, 1e-4);
    EXPECT_NEAR(y, 9.0f, 1e-4);
    // Reads across a line of the ramp average to the read on it.
    sampleLine(ramp.view(), 5.0f, 5.0f, 30.0f, 5.0f, 5, out);
    EXPECT_NEAR(out[3], 2 * 8 + 3 * 5, 1e-4);
}

TEST(LineProfile, LinesOutsideTheImageAreClipped) {
    const Ramp ramp;
    std::vector<float> out;
    // From far left to far right through row 4: the part inside, x 0..39.
    SampledLine line = sampleLine(ramp.view(), -100.0f, 4.0f, 500.0f, 4.0f, 3, out);
    ASSERT_EQ(line.count, 40);
    EXPECT_NEAR(line.x0, 0.0f, 1e-4);
    EXPECT_NEAR(out[39], 2 * 39 + 3 * 4, 1e-3);
    // Wholly outside, or nonsense.
    EXPECT_EQ(sampleLine(ramp.view(), -10.0f, -10.0f, -1.0f, 50.0f, 3, out).count, 0);
    EXPECT_TRUE(out.empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(sampleLine(ramp.view(), nan, 0.0f, 5.0f, 5.0f, 3, out).count, 0);
    EXPECT_EQ(sampleLine(ramp.view(), -3e38f, -3e38f, 3e38f, 3e38f, 15, out).count, 0);
    EXPECT_EQ(sampleLine(ramp.view(), -1e6f, -1e6f, 1e6f, 1e6f, 15, out).count, 42); // (0, 0) to (29, 29)
    EXPECT_EQ(sampleLine(GreyView(), 0.0f, 0.0f, 5.0f, 5.0f, 3, out).count, 0);
    EXPECT_EQ(sampleLine(GreyView(ramp.pixels.data(), 40, 30, 20), 0.0f, 0.0f, 5.0f, 5.0f, 3, out).count, 0);
    EXPECT_EQ(sampleRow(ramp.view(), 30, 3, out).count, 0);
    EXPECT_EQ(sampleColumn(ramp.view(), -1, 3, out).count, 0);
    // A point, and the edges of the image exactly.
    EXPECT_EQ(sampleLine(ramp.view(), 39.0f, 29.0f, 39.0f, 29.0f, 1, out).count, 1);
    EXPECT_FLOAT_EQ(out[0], 2 * 39 + 3 * 29);
    // A 1 x 1 image.
    const uint8_t one = 77;
    EXPECT_EQ(sampleLine(GreyView(&one, 1, 1, 1), -5.0f, 0.0f, 5.0f, 0.0f, 9, out).count, 1);
    EXPECT_FLOAT_EQ(out[0], 77.0f);
}

// A symbol drawn at 30 degrees in an image reads along a line across it.
TEST(LineProfile, ReadsASymbolAtAnAngle) {
    const auto symbol = edgetest::symbolOf(synth::SymbolType::EAN13, "590123412345");
    const int w = 400, h = 300;
    const double module = 2.5, angle = 30.0 * 3.14159265358979 / 180.0;
    const double cx = 200.0, cy = 150.0, length = 95.0 * module;
    const double ux = std::cos(angle), uy = std::sin(angle);
    std::vector<uint8_t> pixels(std::size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // 4 x 4 samples a pixel.
            double light = 0.0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4.0 - 0.5 - cx, py = y + (sy + 0.5) / 4.0 - 0.5 - cy;
                    const double along = px * ux + py * uy + 0.5 * length, across = -px * uy + py * ux;
                    const int m = int(std::floor(along / module));
                    const bool dark =
                        std::fabs(across) < 60.0 && m >= 0 && m < 95 && symbol.modules[std::size_t(m)];
                    light += dark ? 0.0 : 1.0;
                }
            }
            pixels[std::size_t(y * w + x)] = uint8_t(30.0 + 190.0 * light / 16.0);
        }
    }
    std::vector<float> profile;
    const GreyView view(pixels.data(), w, h, w);
    // From outside the image on one side to outside on the other, crossing it.
    const SampledLine line = sampleLine(view, float(cx - 300 * ux), float(cy - 300 * uy),
                                        float(cx + 300 * ux), float(cy + 300 * uy), 5, profile);
    ASSERT_GT(line.count, 250);
    const auto readings = vexo::edge::readLine(profile);
    ASSERT_EQ(readings.size(), 1u);
    EXPECT_EQ(readings[0].text, symbol.reading);
    EXPECT_NEAR(readings[0].moduleWidth, module, 0.1);
    float x = 0, y = 0;
    line.pointAt(readings[0].start, x, y);
    EXPECT_NEAR(x, cx - 0.5 * length * ux, 1.0);
    EXPECT_NEAR(y, cy - 0.5 * length * uy, 1.0);
}

} // namespace
