/*
 * Checks a sampled light signal along a row of dark and light modules, and the edge integration
 * behind blurred samples, mostly against values worked out independently in the tests. Positions,
 * spacing, blur and ink spread are all in modules, while the phase counts in samples, so sample i
 * covers the cell starting at origin + (phase + i) * spacing. Two helpers serve the blur tests:
 * one integrates the expected light numerically, the other locates an edge between samples. The
 * last test exercises the dark-interval accumulator directly, without a signal.
 */
#include "synth/SignalRenderer.h"
#include "synth/EdgeProfile.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using synth::SignalSettings;

// Mean light fraction over [x0, x1) of `modules` blurred by sigma, by
// Simpson's rule over the closed-form blurred edges: an independent check of
// the renderer's integration. Ink spread widens each bar (a run of dark
// modules) by its fraction of a module.
double referenceLight(const std::vector<uint8_t>& modules, double inkSpread, double sigma, double x0,
                      double x1) {
    // Adjacent dark modules merge first, so the spread applies once per bar: {1, 0, 1, 1} with
    // spread 0.2 gives [-0.1, 1.1] and [1.9, 4.1].
    std::vector<std::pair<double, double>> bars;
    for (size_t k = 0; k < modules.size(); ++k) {
        if (!modules[k]) continue;
        if (k > 0 && modules[k - 1])
            bars.back().second += 1.0;
        else
            bars.push_back({k - 0.5 * inkSpread, k + 1 + 0.5 * inkSpread});
    }
    // Each blurred bar is the difference of two Gaussian cumulative curves, one per edge. Sigma
    // divides here, so it must be above zero. Plain summing holds because a spread below 1 cannot
    // make neighbouring bars overlap.
    auto dark = [&](double x) {
        double d = 0.0;
        for (auto [a, b] : bars)
            d += 0.5 * std::erfc(-(x - a) / (sigma * std::sqrt(2.0))) -
                 0.5 * std::erfc(-(x - b) / (sigma * std::sqrt(2.0)));
        return d;
    };
    // Simpson's weights 1, 4, 2, ..., 4, 1 need an even number of steps.
    const int n = 2000;
    const double h = (x1 - x0) / n;
    double sum = dark(x0) + dark(x1);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * dark(x0 + i * h);
    return 1.0 - sum * h / 3.0 / (x1 - x0);
}

// Where a rising run of samples crosses `level`, in samples (linear
// interpolation between sample centres).
double crossing(const std::vector<float>& v, double level) {
    // The strict comparison on the left sample keeps the divisor positive. For samples 0.2, 0.6
    // and level 0.5 the result is 0 + 0.3 / 0.4 = 0.75.
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < level && v[i] >= level) return i - 1 + (level - v[i - 1]) / (v[i] - v[i - 1]);
    // No real crossing is negative, so -1 marks a level that was not reached.
    return -1.0;
}

TEST(SignalRendererTest, SharpSamplesAreTheModulesAveragedOverEachCell) {
    const std::vector<uint8_t> modules = {1, 0, 1, 1, 0, 0, 0, 1};
    SignalSettings s;
    s.spacing = 1.0;
    s.gain = 200.0;
    s.offset = 20.0;
    // Two cells before the first module and two after the last read as light, gain + offset = 220;
    // dark cells read as the offset alone, 20.
    std::vector<float> v = synth::renderSignal(modules, -2.0, 12, s);
    const float expected[] = {220, 220, 20, 220, 20, 20, 220, 220, 220, 20, 220, 220};
    ASSERT_EQ(v.size(), 12u);
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << i;

    // Half-module cells shifted by half a cell straddle the module edges.
    s.spacing = 0.5;
    // Phase 0.5 is half a sample, here 0.25 module: cell 0 covers 0.25 to 0.75, all dark, and cell
    // 1 covers 0.75 to 1.25, half dark.
    s.phase = 0.5;
    s.gain = 1.0;
    s.offset = 0.0;
    v = synth::renderSignal(modules, 0.0, 8, s);
    const float straddled[] = {0, 0.5f, 1, 0.5f, 0, 0, 0, 0.5f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(v[i], straddled[i]) << i;
}

TEST(SignalRendererTest, BlurredSamplesMatchNumericalIntegration) {
    const std::vector<uint8_t> modules = {1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1};
    for (double blur : {0.05, 0.4, 1.3}) {
        for (double spread : {0.0, 0.25, -0.3}) {
            SignalSettings s;
            s.spacing = 0.37;
            s.phase = 0.29;
            s.blur = blur;
            s.inkSpread = spread;
            const double origin = -3.0;
            // Sixty cells run from about -2.9 to 19.3, so the comparison takes in the light
            // margins on both sides of the 15 modules.
            std::vector<float> v = synth::renderSignal(modules, origin, 60, s);
            ASSERT_EQ(v.size(), 60u);
            for (int i = 0; i < 60; i += 3) {
                double x0 = origin + (s.phase + i) * s.spacing;
                EXPECT_NEAR(v[i], referenceLight(modules, spread, blur, x0, x0 + s.spacing), 2e-6)
                    << "blur " << blur << " spread " << spread << " sample " << i;
            }
        }
    }
}

TEST(SignalRendererTest, BlurIsTheStandardDeviationInModules) {
    // A single edge from dark to light, finely sampled: a Gaussian edge runs
    // from 15.87 % to 84.13 % over two standard deviations.
    const std::vector<uint8_t> modules(40, 1);
    for (double blur : {0.3, 1.0, 1.7}) {
        SignalSettings s;
        s.spacing = 0.01;
        s.blur = blur;
        // The window spans modules 30 to 50 with the edge at 40. Even at blur 1.7 both ends lie
        // more than five deviations away, so the signal settles fully at dark and light.
        std::vector<float> v = synth::renderSignal(modules, 30.0, 2000, s);
        double rise = crossing(v, 0.841345) - crossing(v, 0.158655);
        // Crossings are in samples, so the spacing converts them to modules: blur 1.0 should give
        // 200 samples, or 2.0 modules.
        EXPECT_NEAR(rise * s.spacing, 2.0 * blur, 0.002 * blur) << blur;
    }
}

TEST(SignalRendererTest, InkSpreadWidensEveryBarByItsFraction) {
    const std::vector<uint8_t> modules = {1, 1, 1, 0, 0, 1};
    for (double spread : {0.4, -0.4}) {
        SignalSettings s;
        s.spacing = 0.1;
        s.inkSpread = spread;
        std::vector<float> v = synth::renderSignal(modules, -2.0, 100, s);
        double dark = 0.0;
        for (float x : v) dark += (1.0 - x) * s.spacing;
        // Four dark modules form two bars, so the total changes by twice the spread: 4.8 for 0.4
        // and 3.2 for -0.4.
        EXPECT_NEAR(dark, 4.0 + 2 * spread, 1e-5) << spread;
    }
}

TEST(SignalRendererTest, BadSettingsGiveNoSamples) {
    const std::vector<uint8_t> modules = {1, 0, 1};
    auto with = [](auto change) {
        SignalSettings s;
        change(s);
        return s;
    };
    // Each entry spoils one default, so a refusal can be traced to that field. NaN needs its own
    // cases because a test such as blur < 0 is false for it. An ink spread of 1.0 would close a
    // one-module gap completely.
    const SignalSettings bad[] = {
        with([](SignalSettings& s) { s.spacing = 0.0; }),
        with([](SignalSettings& s) { s.spacing = -1.0; }),
        with([](SignalSettings& s) { s.blur = -0.1; }),
        with([](SignalSettings& s) { s.blur = NAN; }),
        with([](SignalSettings& s) { s.inkSpread = 1.0; }),
        with([](SignalSettings& s) { s.phase = INFINITY; }),
        with([](SignalSettings& s) { s.gain = NAN; }),
    };
    for (const auto& s : bad) EXPECT_TRUE(synth::renderSignal(modules, 0.0, 10, s).empty());
    EXPECT_TRUE(synth::renderSignal(modules, 0.0, 0, SignalSettings{}).empty());
    EXPECT_TRUE(synth::renderSignal(modules, NAN, 10, SignalSettings{}).empty());
    // No modules at all is a plain light signal.
    std::vector<float> light = synth::renderSignal({}, 0.0, 4, SignalSettings{});
    EXPECT_EQ(light, std::vector<float>(4, 1.0f));
}

TEST(SignalRendererTest, WindowAroundACharacterRendersLikeTheWholeSymbolWhenSharp) {
    auto symbol = synth::makeSymbol(synth::SymbolType::EAN13, "400638133393");
    ASSERT_TRUE(symbol);
    const int character = 4;
    const int start = symbol->characterStarts[character];
    const auto& m = symbol->modules;
    std::vector<uint8_t> left(m.begin() + start - 3, m.begin() + start);
    std::vector<uint8_t> body(m.begin() + start, m.begin() + start + 7);
    std::vector<uint8_t> right(m.begin() + start + 7, m.begin() + start + 10);
    synth::ModuleWindow w = synth::makeWindow(left, body, right);
    ASSERT_EQ(w.modules.size(), 13u);
    EXPECT_EQ(w.characterStart, 3);

    SignalSettings s;
    s.spacing = 0.25;
    s.phase = 0.3;
    // The 44 cells cover 11 modules, from 1.925 before the character to 9.075 after its start.
    // That stays within the three modules of context on each side, so the light assumed beyond the
    // window is not sampled.
    std::vector<float> inWindow = synth::renderSignal(w.modules, w.characterStart - 2.0, 44, s);
    std::vector<float> inSymbol = synth::renderSignal(m, start - 2.0, 44, s);
    // Exact equality is intended: moving the origin by whole modules must not change a single
    // sample.
    EXPECT_EQ(inWindow, inSymbol);
}

TEST(EdgeProfileTest, CoverageIsExactForAnyCellAndBlur) {
    synth::EdgeProfile p;
    p.addDark(2.0, 5.5);
    p.addDark(7.25, 7.5);
    p.addDark(9.0, 8.0); // reversed: nothing
    EXPECT_DOUBLE_EQ(p.coverage(2.5, 2.0, 0.0), 1.0);
    // The cell from 5 to 7 holds dark only up to 5.5, so 0.5 / 2 = 0.25.
    EXPECT_DOUBLE_EQ(p.coverage(5.0, 2.0, 0.0), 0.25);
    EXPECT_DOUBLE_EQ(p.coverage(7.0, 1.0, 0.0), 0.25);
    // This cell is exactly the reversed interval's span, so swapping its ends or counting it as
    // negative would show here.
    EXPECT_DOUBLE_EQ(p.coverage(8.0, 1.0, 0.0), 0.0);
    // Far from the edges a blurred interval is fully dark or light.
    EXPECT_NEAR(p.coverage(3.7, 0.1, 0.1), 1.0, 1e-12);
    EXPECT_NEAR(p.coverage(-20.0, 1.0, 1.0), 0.0, 1e-12);
    // Blur spreads the darkness but keeps its amount.
    double total = 0.0;
    // Unit cells laid end to end make the sum equal the total dark width, 3.5 + 0.25 = 3.75; the
    // range reaches far enough past the bars to catch the blur's tails.
    for (int i = -40; i < 60; ++i) total += p.coverage(i, 1.0, 2.0);
    EXPECT_NEAR(total, 3.75, 1e-9);
    // At the edge itself with sigma 1 the value is 1 / sqrt(2 * pi); with no blur the function
    // reduces to max(x, 0).
    EXPECT_NEAR(synth::blurredRampIntegral(0.0, 1.0), 0.3989422804014327, 1e-12);
    EXPECT_DOUBLE_EQ(synth::blurredRampIntegral(-1.0, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(synth::blurredRampIntegral(1.5, 0.0), 1.5);
}

} // namespace
