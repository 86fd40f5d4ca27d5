// The parts of vexo-decode that decide what is decoded: turns, bands,
// windows, the quiet-zone check on window readings, and file names.
#include "decode/BarBands.h"
#include "decode/DebugImage.h"
#include "decode/FrameDecoder.h"
#include "decode/ImageTurn.h"
#include "decode/QuietZone.h"
#include "decode/ReadingReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace decodetool;

namespace {

LoadedImage image(uint32_t width, uint32_t height, std::vector<unsigned char> pixels) {
    return {width, height, 1, std::move(pixels)};
}

TEST(TurnImage, TurnsClockwise) {
    // 1 2 3
    // 4 5 6
    const LoadedImage source = image(3, 2, {1, 2, 3, 4, 5, 6});
    const struct {
        int degrees;
        uint32_t width;
        std::vector<unsigned char> pixels;
    } cases[] = {
        {0, 3, {1, 2, 3, 4, 5, 6}},
        {90, 2, {4, 1, 5, 2, 6, 3}},
        {180, 3, {6, 5, 4, 3, 2, 1}},
        {270, 2, {3, 6, 2, 5, 1, 4}},
    };
    for (const auto& c : cases) {
        const LoadedImage turned = turnImage(source, c.degrees);
        EXPECT_EQ(turned.width, c.width) << c.degrees;
        EXPECT_EQ(turned.height, 6 / c.width) << c.degrees;
        EXPECT_EQ(turned.pixels, c.pixels) << c.degrees;
    }

    LoadedImage rgb{2, 1, 3, {1, 2, 3, 4, 5, 6}};
    EXPECT_EQ(turnImage(rgb, 90).pixels, (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(turnImage(rgb, 180).pixels, (std::vector<unsigned char>{4, 5, 6, 1, 2, 3}));
}

// A tilt turns clockwise about the centre: the top of a vertical line moves
// right, its bottom left, by the tangent of the angle; any angle is the
// nearest quarter turn, exact, and the rest as a tilt.
TEST(TurnImage, TiltsClockwiseAboutTheCentre) {
    const uint32_t w = 41, h = 41;
    LoadedImage line{w, h, 1, std::vector<unsigned char>(std::size_t(w) * h, 255)};
    for (uint32_t y = 0; y < h; ++y) line.pixels[std::size_t(y) * w + 20] = 0;
    auto darkest = [&](const LoadedImage& img, uint32_t y) {
        const auto row = img.pixels.begin() + std::ptrdiff_t(y) * img.width;
        return int(std::min_element(row, row + img.width) - row);
    };
    const LoadedImage tilted = tiltImage(line, 10.0);
    const int shift = int(std::lround(20.0 * std::tan(10.0 * 3.14159265358979 / 180.0))); // 4 columns
    EXPECT_EQ(darkest(tilted, 0), 20 + shift);
    EXPECT_EQ(darkest(tilted, 20), 20);
    EXPECT_EQ(darkest(tilted, 40), 20 - shift);
    EXPECT_EQ(tiltImage(line, 0.0).pixels, line.pixels);

    const LoadedImage source = image(3, 2, {1, 2, 3, 4, 5, 6});
    for (int degrees : {90, 180, 270})
        EXPECT_EQ(orientImage(source, degrees).pixels, turnImage(source, degrees).pixels) << degrees;
    EXPECT_EQ(orientImage(source, 360).pixels, source.pixels);
    EXPECT_EQ(orientImage(line, 190).pixels, tiltImage(turnImage(line, 180), 10.0).pixels);
    EXPECT_EQ(orientImage(line, 350).pixels, tiltImage(line, -10.0).pixels);
}

TEST(ScanPlan, BandsStartAtTheRequestedRowAndSpreadOverTheFrame) {
    EXPECT_EQ(bandOffsets(480, 7, false), std::vector<short>{7});
    const std::vector<short> centred = bandOffsets(480, 0, true);
    ASSERT_EQ(centred.size(), 33u);
    EXPECT_EQ(std::vector<short>(centred.begin(), centred.begin() + 5),
              (std::vector<short>{0, -13, 13, -26, 26}));
    EXPECT_EQ(centred.back(), 208); // 44 % of the height below the centre
    // The requested band first, then the centre band; none is tried twice.
    const std::vector<short> requested = bandOffsets(480, 39, true);
    ASSERT_EQ(requested.size(), 33u);
    EXPECT_EQ(std::vector<short>(requested.begin(), requested.begin() + 6),
              (std::vector<short>{39, 0, -13, 13, -26, 26}));
    EXPECT_EQ(std::count(requested.begin(), requested.end(), short(39)), 1);
    EXPECT_EQ(bandOffsets(8, 0, true), std::vector<short>{0});
    EXPECT_EQ(turns(false), std::vector<int>{0});
    const std::vector<int> scanTurns = turns(true);
    EXPECT_EQ(std::vector<int>(scanTurns.begin(), scanTurns.begin() + 4),
              (std::vector<int>{0, 180, 90, 270}));
    for (int t : scanTurns) {
        EXPECT_GE(t, 0);
        EXPECT_LT(t, 360);
    }
}

TEST(ScanPlan, WindowsLieInsideTheCroppedFrame) {
    EXPECT_EQ(windows(640, 10, false), (std::vector<Window>{{5, 630}}));
    for (unsigned crop : {0u, 11u}) {
        const std::vector<Window> list = windows(640, crop, true);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front(), (Window{crop / 2, 640 - crop}));
        for (const Window& w : list) {
            EXPECT_GE(w.left, crop / 2);
            EXPECT_LE(w.left + w.width, crop / 2 + 640 - crop);
            EXPECT_GE(w.width, (640 - crop) / 2);
        }
        // The left and right halves are both tried.
        const uint32_t half = (640 - crop) / 2;
        EXPECT_NE(std::find(list.begin(), list.end(), Window{crop / 2, half}), list.end());
        EXPECT_NE(std::find(list.begin(), list.end(), Window{crop / 2 + 640 - crop - half, half}),
                  list.end());
    }
    EXPECT_EQ(windows(100, 100, true).size(), 1u); // nothing left to narrow
}

// A band of bars from column 100 to 200 (5 rows, centre row 2) on a light
// background, with optional extra bars.
LoadedImage barsFrame(std::vector<std::pair<int, int>> extraBars = {}) {
    LoadedImage frame = image(300, 5, std::vector<unsigned char>(300 * 5, 220));
    auto bar = [&frame](int from, int to) {
        for (uint32_t y = 0; y < frame.height; ++y)
            for (int x = from; x < to; ++x) frame.pixels[y * frame.width + x] = 30;
    };
    for (int x = 100; x < 200; x += 4) bar(x, x + 2);
    for (auto [from, to] : extraBars) bar(from, to);
    return frame;
}

TEST(QuietZone, RejectsAReadingThatASymbolContinuesBeyond) {
    EXPECT_TRUE(quietBeside(barsFrame(), 100.0f, 200.0f, 2, BCT_EAN13));
    EXPECT_FALSE(quietBeside(barsFrame({{205, 207}}), 100.0f, 200.0f, 2, BCT_EAN13));
    EXPECT_FALSE(quietBeside(barsFrame({{94, 96}}), 100.0f, 200.0f, 2, BCT_EAN13));
    // Bars farther out than five modules (100 / 95 pixels each) do not count.
    EXPECT_TRUE(quietBeside(barsFrame({{210, 212}}), 100.0f, 200.0f, 2, BCT_EAN13));
    // A UPC-E has wider modules for the same span, so its zone reaches farther.
    EXPECT_FALSE(quietBeside(barsFrame({{210, 212}}), 100.0f, 200.0f, 2, BCT_UPCE));
    // The frame's edge is as good as a quiet zone.
    EXPECT_TRUE(quietBeside(barsFrame(), 100.0f, 299.0f, 2, BCT_EAN13));
    EXPECT_FALSE(quietBeside(barsFrame(), 200.0f, 100.0f, 2, BCT_EAN13));
    EXPECT_FALSE(quietBeside(barsFrame(), 100.0f, 200.0f, 9, BCT_EAN13));
}

TEST(DebugImagePath, NumbersTheImagesOfSeveralFiles) {
    EXPECT_EQ(debugImagePath("out.png", 0, 1), "out.png");
    EXPECT_EQ(debugImagePath("dir/out.png", 1, 3), "dir/out-2.png");
    EXPECT_EQ(debugImagePath("out", 0, 2), "out-1");
}

} // namespace

namespace {

TEST(BarBands, TheBandsCrossTheBarsNotTheTextBelowThem) {
    // A 120 x 90 frame: vertical bars over rows 20 to 49, a line of "text"
    // (short marks of random widths) over rows 56 to 63, flat elsewhere.
    std::vector<unsigned char> pixels(120 * 90, 200);
    for (uint32_t y = 20; y < 50; ++y)
        for (uint32_t x = 20; x < 100; ++x)
            if ((x / 3) % 2 == 0 || (x / 7) % 3 == 0) pixels[y * 120 + x] = 40;
    for (uint32_t y = 56; y < 64; ++y)
        for (uint32_t x = 20; x < 100; ++x)
            if (((x * 7 + y * 13) / 5) % 2 == 0) pixels[y * 120 + x] = 60;
    const LoadedImage frame = image(120, 90, pixels);
    const std::vector<short> offsets = barBandOffsets(frame, 3);
    ASSERT_EQ(offsets.size(), 3u);
    for (short offset : offsets) {
        const int row = 45 + offset;
        EXPECT_GE(row, 20) << offset;
        EXPECT_LT(row, 50) << offset;
    }
    // At least a 36th of the height apart (3 rows here).
    EXPECT_GE(std::abs(offsets[0] - offsets[1]), 3);
    // Nothing to rank on a flat frame, or when nothing is asked.
    EXPECT_TRUE(barBandOffsets(image(120, 90, std::vector<unsigned char>(120 * 90, 128)), 3).empty());
    EXPECT_TRUE(barBandOffsets(frame, 0).empty());
    EXPECT_TRUE(barBandOffsets(image(2, 90, std::vector<unsigned char>(2 * 90, 0)), 3).empty());
}

TEST(TurnOf, SplitsATurnIntoAQuarterTurnAndASignedTilt) {
    const struct {
        int degrees, rotation, tilt;
    } cases[] = {{0, 0, 0}, {90, 90, 0}, {180, 180, 0}, {270, -90, 0}, {350, 0, -10}, {10, 0, 10},
                 {170, 180, -10}, {195, 180, 15}, {345, 0, -15}, {-10, 0, -10}, {720, 0, 0}};
    for (const auto& c : cases) {
        const Turn turn = turnOf(c.degrees);
        EXPECT_EQ(turn.rotation, c.rotation) << c.degrees;
        EXPECT_EQ(turn.tilt, c.tilt) << c.degrees;
    }
}

} // namespace
