// Frames whose scene is turned by any angle: the sampled turn against the
// exact frame moved by whole quarter turns, the bars' profile along the
// turned direction, and the recorded corners of the bars' box.

#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using synth::Frame;
using synth::Point;
using synth::RenderSettings;

constexpr double pi = 3.14159265358979323846;

synth::Symbol ean13() {
    return *synth::makeSymbol(synth::SymbolType::EAN13, "400638133393");
}

double pixel(const Frame& f, int x, int y) {
    return f.pixels[(static_cast<size_t>(y) * f.width + x) * f.channels];
}

// The frame's first channel at a point, interpolated between pixel centres.
double bilinear(const Frame& f, Point p) {
    const double x = p.x - 0.5, y = p.y - 0.5;
    const int i = static_cast<int>(std::floor(x)), j = static_cast<int>(std::floor(y));
    const double tx = x - i, ty = y - j;
    auto at = [&](int a, int b) {
        return pixel(f, std::clamp(a, 0, f.width - 1), std::clamp(b, 0, f.height - 1));
    };
    return (1 - ty) * ((1 - tx) * at(i, j) + tx * at(i + 1, j)) +
           ty * ((1 - tx) * at(i, j + 1) + tx * at(i + 1, j + 1));
}

// Point (x, y) turned by `degrees` clockwise about `c`.
Point turned(Point p, Point c, double degrees) {
    const double a = degrees * pi / 180, dx = p.x - c.x, dy = p.y - c.y;
    return {c.x + std::cos(a) * dx - std::sin(a) * dy, c.y + std::sin(a) * dx + std::cos(a) * dy};
}

TEST(RotationTest, WholeTurnsRenderTheExactFrame) {
    RenderSettings s;
    s.colour = true;
    s.blur = 0.4;
    s.tilt = 4.0;
    s.noise = 3.0;
    s.addOn = "12";
    const Frame exact = *synth::renderFrame(ean13(), s, 9);
    for (double whole : {360.0, -720.0}) {
        s.rotation = whole;
        const Frame f = *synth::renderFrame(ean13(), s, 9);
        EXPECT_EQ(f.pixels, exact.pixels) << whole;
        EXPECT_EQ(f.symbolLeft, exact.symbolLeft) << whole;
    }
    // Unturned, the corners are the bars' box, sheared by the tilt.
    const double shear = (exact.centreY - exact.symbolTop) * std::tan(4.0 * pi / 180);
    EXPECT_NEAR(exact.corners[0].x, exact.symbolLeft + shear, 1e-9);
    EXPECT_NEAR(exact.corners[0].y, exact.symbolTop, 1e-9);
    EXPECT_NEAR(exact.corners[2].x, exact.symbolRight - shear, 1e-9);
    EXPECT_NEAR(exact.corners[2].y, exact.symbolBottom, 1e-9);
}

TEST(RotationTest, QuarterAndHalfTurnsMatchTheExactFrameMoved) {
    // A square frame turned about its centre: turned pixel (i, j) is the
    // exact frame's pixel at `from(i, j)`. The sampled turn differs from the
    // exact frame only where an edge crosses a pixel.
    const int n = 240;
    struct Case {
        double degrees;
        std::function<std::pair<int, int>(int, int)> from;
    };
    const Case cases[] = {
        {90.0,
         [](int i, int j) {
             return std::pair{j, n - 1 - i};
         }},
        {-90.0,
         [](int i, int j) {
             return std::pair{n - 1 - j, i};
         }},
        {180.0,
         [](int i, int j) {
             return std::pair{n - 1 - i, n - 1 - j};
         }},
    };
    RenderSettings sharp;
    sharp.width = sharp.height = n;
    sharp.moduleWidth = 1.7;
    sharp.tilt = 6.0;
    sharp.addOn = "34";
    RenderSettings blurred = sharp;
    blurred.colour = true;
    blurred.blur = 0.6;
    blurred.moduleWidth = 2.2;
    blurred.dark = {20, 40, 90};
    for (const RenderSettings& base : {sharp, blurred})
        for (const Case& c : cases) {
            const Frame exact = *synth::renderFrame(ean13(), base, 1);
            RenderSettings s = base;
            s.rotation = c.degrees;
            const Frame f = *synth::renderFrame(ean13(), s, 1);
            double sum = 0.0;
            int worst = 0;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    const auto [x, y] = c.from(i, j);
                    for (int k = 0; k < f.channels; ++k) {
                        const int d =
                            std::abs(f.pixels[(static_cast<size_t>(j) * n + i) * f.channels + k] -
                                     exact.pixels[(static_cast<size_t>(y) * n + x) * f.channels + k]);
                        sum += d;
                        worst = std::max(worst, d);
                    }
                }
            EXPECT_LT(sum / f.pixels.size(), 0.25) << c.degrees << " blur " << base.blur;
            EXPECT_LE(worst, base.blur > 0.0 ? 1 : 8) << c.degrees << " blur " << base.blur;
        }
    // A half turn of a frame whose symbol sits at its centre is rotate180.
    RenderSettings s;
    s.blur = 0.3;
    s.rotation = 180.0;
    const Frame half = *synth::renderFrame(ean13(), s, 1);
    s.rotation = 0.0;
    s.rotate180 = true;
    const Frame flipped = *synth::renderFrame(ean13(), s, 1);
    for (size_t i = 0; i < half.pixels.size(); ++i)
        ASSERT_LE(std::abs(half.pixels[i] - flipped.pixels[i]), 1) << i;
}

TEST(RotationTest, TheBarsRunAcrossTheTurnedCentreLine) {
    // Along the centre line turned by any angle the frame shows the unturned
    // centre row, with glare and gradient kept in the frame (here none) and
    // the background around the label.
    RenderSettings s;
    s.width = s.height = 640;
    s.moduleWidth = 2.5;
    s.barHeight = 0.15;
    s.blur = 0.8; // smooth enough to read between pixel centres
    s.offsetX = 14.0;
    s.offsetY = -9.0;
    s.addOn = "12345";
    const Frame upright = *synth::renderFrame(ean13(), s, 1);
    const Point centre{0.5 * s.width + s.offsetX, 0.5 * s.height + s.offsetY};
    for (double degrees : {30.0, 90.0, -135.0, 400.0}) {
        s.rotation = degrees;
        const Frame f = *synth::renderFrame(ean13(), s, 1);
        double worst = 0.0;
        for (double x = upright.symbolLeft - 40; x < upright.addOnRight + 20; x += 0.7) {
            const double expected = bilinear(upright, {x, centre.y});
            worst = std::max(worst, std::abs(bilinear(f, turned({x, centre.y}, centre, degrees)) - expected));
        }
        EXPECT_LT(worst, 4.0) << degrees;
        // The corners of the frame lie off the label, on the background.
        for (int y : {0, s.height - 1})
            for (int x : {0, s.width - 1}) EXPECT_EQ(pixel(f, x, y), std::lround(90.0)) << degrees;
    }
}

TEST(RotationTest, CornersBoxTheBarsInEveryTurn) {
    // A wide bar, a gap and a narrow bar: the box's left side runs along the
    // wide bar's left edge and its right side along the narrow bar's right.
    synth::Symbol wideGapNarrow;
    wideGapNarrow.modules.assign(10, 1);
    wideGapNarrow.modules.resize(20, 0);
    wideGapNarrow.modules.resize(23, 1);
    wideGapNarrow.quietLeft = wideGapNarrow.quietRight = 10;
    RenderSettings s;
    s.width = s.height = 400;
    s.moduleWidth = 5.0;
    s.barHeight = 0.3;
    s.background = s.light;
    auto darkAt = [](const Frame& f, Point p) {
        return pixel(f, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))) < 125;
    };
    auto toward = [](Point from, Point to, double d) {
        const double len = std::hypot(to.x - from.x, to.y - from.y);
        return Point{from.x + (to.x - from.x) * d / len, from.y + (to.y - from.y) * d / len};
    };
    for (double tilt : {0.0, 10.0})
        for (double degrees : {0.0, 37.0, 90.0, 200.0, -60.0}) {
            s.tilt = tilt;
            s.rotation = degrees;
            const Frame f = *synth::renderFrame(wideGapNarrow, s, 1);
            const auto& c = f.corners;
            const Point middle{0.25 * (c[0].x + c[1].x + c[2].x + c[3].x),
                               0.25 * (c[0].y + c[1].y + c[2].y + c[3].y)};
            for (const Point& corner : c) {
                EXPECT_TRUE(darkAt(f, toward(corner, middle, 3.0))) << tilt << " " << degrees;
                EXPECT_FALSE(darkAt(f, toward(corner, middle, -3.0))) << tilt << " " << degrees;
            }
            const Point left{0.5 * (c[0].x + c[3].x), 0.5 * (c[0].y + c[3].y)};
            const Point right{0.5 * (c[1].x + c[2].x), 0.5 * (c[1].y + c[2].y)};
            EXPECT_TRUE(darkAt(f, toward(left, right, 25.0))) << tilt << " " << degrees;  // in the wide bar
            EXPECT_FALSE(darkAt(f, toward(right, left, 25.0))) << tilt << " " << degrees; // in the gap
            EXPECT_NEAR(std::hypot(right.x - left.x, right.y - left.y), 23 * 5.0, 1e-9);
            EXPECT_DOUBLE_EQ(f.symbolTop, std::min({c[0].y, c[1].y, c[2].y, c[3].y}));
        }
}

} // namespace
