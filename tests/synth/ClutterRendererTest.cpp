// Frames without a barcode: each kind of scene, its determinism, the blur
// and noise that act on it, and the random bars' lack of guard patterns.

#include "synth/ClutterRenderer.h"
#include "synth/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using synth::Clutter;
using synth::Frame;
using synth::RenderSettings;

double standardDeviation(const std::vector<uint8_t>& v) {
    double sum = 0.0, squares = 0.0;
    for (uint8_t x : v) {
        sum += x;
        squares += double(x) * x;
    }
    const double mean = sum / v.size();
    return std::sqrt(std::max(0.0, squares / v.size() - mean * mean));
}

// The mean square difference of horizontally and of vertically adjacent
// pixels of the first channel (a blur spreads an edge's step over more
// pixels, so its squares add up to less).
double edgeEnergy(const Frame& f) {
    double sum = 0.0;
    for (int y = 1; y < f.height; ++y)
        for (int x = 1; x < f.width; ++x) {
            auto at = [&](int i, int j) { return double(f.pixels[(size_t(j) * f.width + i) * f.channels]); };
            sum += std::pow(at(x, y) - at(x - 1, y), 2) + std::pow(at(x, y) - at(x, y - 1), 2);
        }
    return sum / (double(f.width - 1) * (f.height - 1));
}

TEST(ClutterRendererTest, EveryKindRendersAVariedFrameThatItsSeedDecides) {
    for (Clutter kind : synth::clutterKinds) {
        EXPECT_EQ(synth::parseClutter(synth::clutterName(kind)), kind);
        for (bool colour : {false, true}) {
            RenderSettings s;
            s.width = 320;
            s.height = 200;
            s.colour = colour;
            s.noise = 2.0;
            s.background = {70, 110, 60};
            const std::string what = std::string(synth::clutterName(kind)) + (colour ? " colour" : " grey");
            // Over a few seeds, since a scene may cover little of the frame.
            for (uint64_t seed : {1u, 2u, 3u}) {
                auto a = synth::renderClutter(kind, s, seed), b = synth::renderClutter(kind, s, seed);
                auto c = synth::renderClutter(kind, s, seed + 100);
                ASSERT_TRUE(a && b && c) << what;
                EXPECT_EQ(a->width, 320);
                EXPECT_EQ(a->height, 200);
                EXPECT_EQ(a->channels, colour ? 3 : 1);
                ASSERT_EQ(a->pixels.size(), 320u * 200u * a->channels);
                EXPECT_GT(standardDeviation(a->pixels), 8.0) << what << " " << seed;
                EXPECT_EQ(a->pixels, b->pixels) << what;
                EXPECT_NE(a->pixels, c->pixels) << what;
                EXPECT_EQ(a->symbolRight, 0.0);
                EXPECT_EQ(a->corners[2].x, 0.0);
            }
        }
    }
    EXPECT_FALSE(synth::parseClutter("mixed"));
    EXPECT_FALSE(synth::parseClutter(""));
}

TEST(ClutterRendererTest, BlurAndNoiseActAsOnASymbol) {
    RenderSettings s;
    s.width = 400;
    s.height = 300;
    s.moduleWidth = 2.0;
    const Frame sharp = *synth::renderClutter(Clutter::Stripes, s, 5);
    s.blur = 0.8;
    s.defocus = 0.6;
    const Frame blurred = *synth::renderClutter(Clutter::Stripes, s, 5);
    EXPECT_DOUBLE_EQ(blurred.blurSigma, 2.0);
    EXPECT_LT(edgeEnergy(blurred), 0.5 * edgeEnergy(sharp));
    // Noise of sigma 6 on the same scene: the difference has that spread
    // (a little less where it clips, a little more from rounding).
    s.noise = 6.0;
    const Frame noisy = *synth::renderClutter(Clutter::Stripes, s, 5);
    double sum = 0.0, squares = 0.0;
    for (size_t i = 0; i < noisy.pixels.size(); ++i) {
        const double d = double(noisy.pixels[i]) - blurred.pixels[i];
        sum += d;
        squares += d * d;
    }
    const double n = noisy.pixels.size();
    EXPECT_NEAR(std::sqrt(squares / n - (sum / n) * (sum / n)), 6.0, 0.3);

    std::string error;
    s.width = 0;
    EXPECT_FALSE(synth::renderClutter(Clutter::Text, s, 1, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ClutterRendererTest, RandomBarsHoldNoGuardPattern) {
    // A guard is three (101) or five (01010) elements of one width in a row:
    // the widths never repeat three times.
    for (uint64_t seed = 1; seed <= 2000; ++seed) {
        synth::Random random(seed);
        const std::vector<int> w = synth::randomBarWidths(random);
        ASSERT_EQ(w.size() % 2, 1u) << seed; // a bar first and last
        ASSERT_GE(w.size(), 3u) << seed;
        int units = 0;
        for (size_t k = 0; k < w.size(); ++k) {
            ASSERT_TRUE(w[k] >= 1 && w[k] <= 4) << seed;
            if (k >= 2) {
                ASSERT_FALSE(w[k] == w[k - 1] && w[k] == w[k - 2]) << seed << " at " << k;
            }
            units += w[k];
        }
        // Past the length drawn, at most one space and one bar more.
        EXPECT_TRUE(units >= 60 && units <= 127) << seed << ": " << units;
    }
}

} // namespace
