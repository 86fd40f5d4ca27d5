#include "edge/LineProfile.h"
#include "edge/UpcEanLineReader.h"

#include "EdgeSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Level and upright segments take their own path through the sampler; on a
// noisy image their samples are the mean of the bilinear reads that lie
// inside the image, as for any other line: at whole and half coordinates,
// both ways, on the border rows and columns (where reads across fall
// outside), with an even count of reads (none on the line itself), and
// through an image stored bottom row first.
TEST(LineProfile, LevelAndUprightSegmentsAverageTheReadsInside) {
    const int w = 23, h = 17;
    std::vector<uint8_t> pixels(std::size_t(w * h));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 2654435761u) >> 24);
    const GreyView up(pixels.data(), w, h, w);
    const GreyView flipped(pixels.data() + std::ptrdiff_t(w) * (h - 1), w, h, -w);
    const auto pixel = [&](const GreyView& v, int x, int y) { return float(v.data[y * v.stride + x]); };
    const auto read = [&](const GreyView& v, double x, double y) {
        const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const double fx = x - x0, fy = y - y0;
        const double top = pixel(v, x0, y0) + fx * (pixel(v, x1, y0) - pixel(v, x0, y0));
        const double bottom = pixel(v, x0, y1) + fx * (pixel(v, x1, y1) - pixel(v, x0, y1));
        return top + fy * (bottom - top);
    };
    struct Case {
        float ax, ay, bx, by;
        int across;
    };
    const Case cases[] = {
        {0.0f, 8.0f, 22.0f, 8.0f, 3},     {22.0f, 8.5f, 0.0f, 8.5f, 3},  {-5.0f, 0.0f, 30.0f, 0.0f, 3},
        {1.25f, 16.0f, 20.0f, 16.0f, 5},  {0.0f, 0.5f, 22.0f, 0.5f, 2},  {3.5f, 3.75f, 3.5f, 3.75f, 3},
        {11.0f, 0.0f, 11.0f, 16.0f, 3},   {0.0f, 20.0f, 0.0f, -3.0f, 4}, {22.0f, 2.5f, 22.0f, 15.0f, 1},
        {21.5f, 16.0f, 21.5f, 0.25f, 15},
    };
    for (const GreyView& view : {up, flipped})
        for (const Case& c : cases) {
            std::vector<float> out;
            const SampledLine line = sampleLine(view, c.ax, c.ay, c.bx, c.by, c.across, out);
            ASSERT_GT(line.count, 0);
            for (int i = 0; i < line.count; ++i) {
                const double cx = line.x0 + i * line.dx, cy = line.y0 + i * line.dy;
                double sum = 0.0;
                int reads = 0;
                for (int j = 0; j < c.across; ++j) {
                    const double off = j - 0.5 * (c.across - 1);
                    const double px = cx - off * line.dy, py = cy + off * line.dx;
                    if (px < 0.0 || py < 0.0 || px > w - 1 || py > h - 1) continue;
                    sum += read(view, px, py);
                    ++reads;
                }
                const double expected = reads > 0 ? sum / reads : read(view, cx, cy);
                EXPECT_NEAR(out[std::size_t(i)], expected, 1e-3)
                    << "segment (" << c.ax << ", " << c.ay << ") to (" << c.bx << ", " << c.by << "), sample "
                    << i;
            }
        }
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
