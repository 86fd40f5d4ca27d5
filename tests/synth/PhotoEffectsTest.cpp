// The photo-like effects of the renderer: defocus, perspective, the label's
// margin, add-on symbols, glare; ink spread and low light with them; and the
// renders of the settings that leave them at their defaults, which must stay
// what they were before the effects came.

#include "synth/EdgeProfile.h"
#include "synth/FrameRenderer.h"
#include "synth/SignalRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using synth::Frame;
using synth::RenderSettings;
using synth::SignalSettings;

synth::Symbol ean13() {
    return *synth::makeSymbol(synth::SymbolType::EAN13, "400638133393");
}

std::vector<double> row(const Frame& f, int y) {
    std::vector<double> v(static_cast<size_t>(f.width));
    for (int x = 0; x < f.width; ++x) v[x] = f.pixels[(static_cast<size_t>(y) * f.width + x) * f.channels];
    return v;
}

double normalCdf(double t) {
    return 0.5 * std::erfc(-t / std::sqrt(2.0));
}

// The sigma of the Gaussian edge Phi((x - centre) / sigma) closest in least
// squares to the points (x, y): golden-section search.
double fitEdgeSigma(const std::vector<double>& x, const std::vector<double>& y, double centre) {
    auto cost = [&](double s) {
        double sum = 0.0;
        for (size_t i = 0; i < x.size(); ++i) {
            double d = y[i] - normalCdf((x[i] - centre) / s);
            sum += d * d;
        }
        return sum;
    };
    double lo = 1e-3, hi = 4.0 * (x.back() - x.front());
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (int it = 0; it < 200; ++it) {
        double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (cost(a) < cost(b))
            hi = b;
        else
            lo = a;
    }
    return 0.5 * (lo + hi);
}

// The bars of a sharp row as dark runs: width (the dark fraction summed over
// the run) and left edge (where the dark part of its first pixel begins), in
// pixels.
struct Bar {
    double width = 0.0;
    double left = 0.0;
};
std::vector<Bar> bars(const std::vector<double>& v, double light, double dark, double from = 0.0) {
    std::vector<Bar> out;
    bool inBar = false;
    for (size_t i = static_cast<size_t>(from); i < v.size(); ++i) {
        double d = (light - v[i]) / (light - dark);
        if (d <= 0.004) {
            inBar = false;
            continue;
        }
        if (!inBar) out.push_back({0.0, i + 1.0 - d});
        inBar = true;
        out.back().width += d;
    }
    return out;
}

// The dark runs of a module string as (first module, length).
std::vector<std::pair<int, int>> runs(const std::vector<uint8_t>& m) {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < m.size();) {
        if (!m[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < m.size() && m[j]) ++j;
        out.push_back({static_cast<int>(i), static_cast<int>(j - i)});
        i = j;
    }
    return out;
}

std::string text(const std::vector<uint8_t>& m) {
    std::string s;
    for (uint8_t v : m) s += v ? '1' : '0';
    return s;
}

// FNV-1a over bytes.
uint64_t fnv1a(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t frameHash(const Frame& f) {
    uint64_t h = fnv1a(f.pixels.data(), f.pixels.size());
    for (double v :
         {f.symbolLeft, f.symbolRight, f.symbolTop, f.symbolBottom, f.centreY, f.moduleWidth, f.blurSigma})
        h = fnv1a(&v, sizeof v, h);
    return h;
}

TEST(PhotoEffectsTest, SettingsThatLeaveTheEffectsAtTheirDefaultsRenderAsBefore) {
    // Hashes of these frames and signal taken with the renderer as it was
    // before the photo-like effects (and before EdgeProfile sampled through
    // a shared template), built as the project builds.
    const uint64_t before[] = {0x32022a83cc668c5cull, 0x9fb1f911f656ccfcull, 0xe5b412c5c50987acull,
                               0x9dbee7ebbefa52dfull};
    auto upce = *synth::makeSymbol(synth::SymbolType::UPCE, "0123456");
    auto ean8 = *synth::makeSymbol(synth::SymbolType::EAN8, "9638507");
    std::vector<uint64_t> now;
    now.push_back(frameHash(*synth::renderFrame(ean13(), RenderSettings{}, 1)));
    {
        RenderSettings s;
        s.colour = true;
        s.dark = {20, 30, 90};
        s.light = {240, 230, 200};
        s.background = {60, 90, 60};
        s.span = 0.55;
        s.offsetX = -17.3;
        s.offsetY = 11.1;
        s.barHeight = 0.4;
        s.blur = 0.8;
        s.inkSpread = 0.15;
        s.noise = 6.0;
        s.gradientX = 0.4;
        s.gradientY = -0.2;
        s.tilt = 3.0;
        s.curvature = 70.0;
        s.rotate180 = true;
        now.push_back(frameHash(*synth::renderFrame(upce, s, 42)));
    }
    {
        RenderSettings s;
        s.width = 500;
        s.height = 160;
        s.moduleWidth = 2.7;
        s.blur = 1.3;
        s.inkSpread = -0.2;
        s.tilt = -5.0;
        s.light = {140, 140, 140};
        now.push_back(frameHash(*synth::renderFrame(ean8, s, 7)));
    }
    {
        SignalSettings s;
        s.spacing = 0.3;
        s.blur = 0.7;
        s.phase = 0.2;
        s.gain = 180.0;
        s.offset = 30.0;
        s.inkSpread = 0.1;
        std::vector<float> v = synth::renderSignal(ean13().modules, -4.0, 340, s);
        now.push_back(fnv1a(v.data(), v.size() * sizeof(float)));
    }
    ASSERT_EQ(now.size(), std::size(before));
    for (size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i], before[i]) << "case " << i;
}

TEST(PhotoEffectsTest, DefocusIsADiskWhoseSlicesKeepItsMoments) {
    for (double extra : {0.0, 0.4}) {
        const double d = 1.7;
        synth::LineSpread psf = synth::LineSpread::defocus(d, extra);
        const double r = synth::defocusRadiusPerSigma * d, g = synth::defocusGaussPerSigma * d;
        EXPECT_DOUBLE_EQ(psf.radius, r);
        double mass = 0.0, mean = 0.0, variance = 0.0;
        for (const auto& p : psf.parts) {
            mass += p.weight;
            mean += p.weight * p.offset;
            variance += p.weight * (p.offset * p.offset + p.sigma * p.sigma);
        }
        EXPECT_NEAR(mass, 1.0, 1e-12);
        EXPECT_NEAR(mean, 0.0, 1e-12);
        // A disk's line-spread function has variance r^2 / 4.
        EXPECT_NEAR(variance, r * r / 4 + g * g + extra * extra, 1e-12);
        // Slices no further apart than half the small Gaussian's sigma.
        EXPECT_GE(psf.parts.size(), 2u * static_cast<size_t>(r / std::hypot(g, extra)));
        for (size_t k = 1; k < psf.parts.size(); ++k)
            EXPECT_LE(psf.parts[k].offset - psf.parts[k - 1].offset, 0.5 * std::hypot(g, extra) * 1.0001)
                << k;
    }
    // The tabulated function that frames use is the sum of its parts.
    synth::EdgeProfile p;
    for (double a : {3.0, 5.5, 9.0, 10.0, 14.25}) p.addDark(a, a + 1.0);
    for (double d : {0.3, 2.0, 9.0}) {
        synth::LineSpread psf = synth::LineSpread::defocus(d, 0.5);
        std::vector<double> direct(400), table(400);
        p.sample(-20.0, 0.13, 1.0, psf, direct);
        p.sample(-20.0, 0.13, 1.0, synth::TabulatedSpread(psf), table);
        for (size_t i = 0; i < direct.size(); ++i) ASSERT_NEAR(table[i], direct[i], 1e-8) << d << " " << i;
    }
}

TEST(PhotoEffectsTest, DefocusEdgeFitsAGaussianOfItsSigmaEquivalent) {
    // Signals: an edge from dark to light at module 100, finely sampled.
    const std::vector<uint8_t> dark(100, 1);
    for (double d : {0.4, 1.0, 2.5}) {
        SignalSettings s;
        s.spacing = 0.005;
        s.defocus = d;
        const double half = 8.0 * d;
        const int n = static_cast<int>(2 * half / s.spacing);
        std::vector<float> v = synth::renderSignal(dark, 100.0 - half, n, s);
        ASSERT_EQ(v.size(), static_cast<size_t>(n));
        std::vector<double> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            x[i] = 100.0 - half + (i + 0.5) * s.spacing;
            y[i] = v[i];
        }
        EXPECT_NEAR(fitEdgeSigma(x, y, 100.0), d, 0.003 * d) << d;
        // The PSF has no long tails: three sigma from the edge it is light
        // to 1e-4, where a Gaussian edge still lacks Phi(-3) = 0.13 %.
        const int at3 = static_cast<int>((half + 3.0 * d) / s.spacing);
        EXPECT_GT(v[at3], 1.0 - 1e-4) << d;
        SignalSettings gauss = s;
        gauss.defocus = 0.0;
        gauss.blur = d;
        EXPECT_LT(synth::renderSignal(dark, 100.0 - half, n, gauss)[at3], 1.0 - 1e-3) << d;
    }

    // Frames: the left edge of a wide bar, 16 pixels a module.
    synth::Symbol wide;
    wide.modules.assign(40, 1);
    wide.quietLeft = wide.quietRight = 20;
    RenderSettings s;
    s.width = 1600;
    s.height = 300;
    s.barHeight = 0.9;
    s.moduleWidth = 16.0;
    s.defocus = 1.0;
    auto f = synth::renderFrame(wide, s, 1);
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->blurSigma, 16.0);
    EXPECT_DOUBLE_EQ(f->defocusRadius, synth::defocusRadiusPerSigma * 16.0);
    std::vector<double> v = row(*f, 150);
    std::vector<double> x, y;
    for (int i = static_cast<int>(f->symbolLeft - 130); i < static_cast<int>(f->symbolLeft + 130); ++i) {
        x.push_back(i + 0.5);
        y.push_back((v[i] - 25.0) / 200.0); // 1 light, 0 dark: a falling edge
    }
    for (double& t : y) t = 1.0 - t;
    // The pixels add their width's variance, 1/12.
    EXPECT_NEAR(fitEdgeSigma(x, y, f->symbolLeft), std::sqrt(256.0 + 1.0 / 12), 0.01 * 16.0);

    // With a blur too, the blur's Gaussian is convolved in.
    s.blur = 0.5;
    f = synth::renderFrame(wide, s, 1);
    ASSERT_TRUE(f);
    EXPECT_DOUBLE_EQ(f->blurSigma, std::hypot(0.5, 1.0) * 16.0);
}

TEST(PhotoEffectsTest, DefocusReversesTheContrastOfOneModuleBarsWhereADiskDoes) {
    // Bars and spaces of one module: a disk's transfer at their frequency,
    // 2 J1(pi r) / (pi r), is negative for a radius between 1.22 and 2.23
    // modules, so that the bars come out lighter than the spaces; a Gaussian
    // only fades them. Samples are module means, 31 a bar and 32 a space.
    std::vector<uint8_t> m;
    for (int k = 0; k < 63; ++k) m.push_back(k % 2 == 1);
    auto contrast = [&](double defocus, double blur) { // space minus bar, in light
        SignalSettings s;
        s.spacing = 1.0;
        s.defocus = defocus;
        s.blur = blur;
        std::vector<float> v = synth::renderSignal(m, 0.0, 63, s);
        return v[32] - v[31];
    };
    const double d17 = 1.7 / synth::defocusRadiusPerSigma; // radius 1.7 modules
    EXPECT_LT(contrast(d17, 0.0), -0.05);
    EXPECT_GT(contrast(0.0, d17), 0.005);
    // Past the second zero the polarity is right again, out of the disk's
    // second lobe.
    EXPECT_GT(contrast(2.6 / synth::defocusRadiusPerSigma, 0.0), 0.01);
    // Before the first zero too.
    EXPECT_GT(contrast(1.0 / synth::defocusRadiusPerSigma, 0.0), 0.1);

    // The same reversal in a frame.
    synth::Symbol bars1;
    bars1.modules = m;
    bars1.quietLeft = bars1.quietRight = 10;
    RenderSettings r;
    r.width = 400;
    r.height = 100;
    r.moduleWidth = 5.0;
    r.background = r.light;
    r.defocus = d17;
    auto f = synth::renderFrame(bars1, r, 1);
    ASSERT_TRUE(f);
    std::vector<double> v = row(*f, 50);
    const int bar = static_cast<int>(f->symbolLeft + 31 * 5.0 + 2.5), space = bar + 5;
    EXPECT_GT(v[bar] - v[space], 10.0); // of 200 levels
}

TEST(PhotoEffectsTest, PerspectiveMakesTheModuleWidthLinearAlongTheSymbol) {
    const synth::Symbol symbol = ean13();
    const double n = symbol.modules.size();
    for (double p : {0.4, -0.3}) {
        RenderSettings s;
        s.moduleWidth = 4.0;
        s.offsetX = 0.37;
        s.background = s.light;
        s.perspective = p;
        auto f = synth::renderFrame(symbol, s, 1);
        ASSERT_TRUE(f);
        // Width 1 + a u at u modules from the centre, 1 -+ a n / 2 at the
        // ends, whose ratio is 1 + p.
        const double a = 2.0 * p / ((2.0 + p) * n);
        EXPECT_NEAR((1 + a * n / 2) / (1 - a * n / 2), 1 + p, 1e-12);
        auto x = [&](double m) {
            double u = m - n / 2;
            return 320.37 + 4.0 * (u + 0.5 * a * u * u);
        };
        EXPECT_NEAR(f->symbolLeft, x(0), 1e-9);
        EXPECT_NEAR(f->symbolRight, x(n), 1e-9);
        EXPECT_DOUBLE_EQ(f->moduleWidth, 4.0);

        const auto expected = runs(symbol.modules);
        std::vector<Bar> found = bars(row(*f, 240), 225, 25);
        ASSERT_EQ(found.size(), expected.size()) << p;
        for (size_t k = 0; k < found.size(); ++k) {
            const double left = x(expected[k].first), right = x(expected[k].first + expected[k].second);
            EXPECT_NEAR(found[k].width, right - left, 0.02) << p << " bar " << k;
            EXPECT_NEAR(found[k].left, left, 0.02) << p << " bar " << k;
        }
        // The one-module end bars of the guards are about 1 + p apart.
        EXPECT_NEAR(found.back().width / found.front().width, 1 + p, 0.02);
    }
    // By span, the bars span as much as without perspective.
    RenderSettings s;
    s.span = 0.7;
    s.perspective = 0.5;
    auto f = synth::renderFrame(symbol, s, 1);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->symbolRight - f->symbolLeft, 0.7 * 640, 1e-9);
    EXPECT_NEAR(f->moduleWidth, 0.7 * 640 / n, 1e-12);
}

TEST(PhotoEffectsTest, LabelMarginMovesTheLabelEdge) {
    // The light fraction of the pixels left of the first bar is the label's
    // width there: the bars start at 177.8, a module is 3 pixels.
    RenderSettings s;
    s.moduleWidth = 3.0;
    s.offsetX = 0.3;
    s.background = {60, 60, 60};
    auto lightLeftOfBars = [&](const Frame& f) {
        std::vector<double> v = row(f, 240);
        double sum = 0.0;
        for (int i = 0; i < static_cast<int>(f.symbolLeft); ++i) sum += (v[i] - 60.0) / (225.0 - 60.0);
        return sum;
    };
    for (double margin : {12.0, 3.0, 1.0, -1.0}) {
        s.labelMargin = margin;
        auto f = synth::renderFrame(ean13(), s, 1);
        ASSERT_TRUE(f);
        ASSERT_NEAR(f->symbolLeft, 177.8, 1e-9);
        // Negative: over the EAN-13's quiet zone of 11 modules.
        const double modules = margin >= 0 ? margin : 11.0;
        EXPECT_NEAR(lightLeftOfBars(*f), modules * 3.0 - 0.8, 0.02) << margin;
    }
    // On the right the label reaches past the add-on.
    s.labelMargin = 6.0;
    s.addOn = "12";
    auto f = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(f);
    ASSERT_NEAR(f->addOnRight, 177.8 + (95 + 9 + 20) * 3.0, 1e-9);
    std::vector<double> v = row(*f, 240);
    double light = 0.0;
    for (int i = static_cast<int>(std::ceil(f->addOnRight)); i < f->width; ++i)
        light += (v[i] - 60.0) / 165.0;
    EXPECT_NEAR(light, f->addOnRight + 18.0 - std::ceil(f->addOnRight), 0.02);
}

TEST(PhotoEffectsTest, AddOnsHaveTheStandardPatterns) {
    // EAN-5 52495: check 3 (5 + 4 + 5) + 9 (2 + 9) = 141 -> 1, parity GLGLL.
    // Start 1011; G5 0111001; 01; L2 0010011; 01; G4 0011101; 01; L9 0001011;
    // 01; L5 0110001.
    auto five = synth::addOnModules("52495");
    ASSERT_TRUE(five);
    EXPECT_EQ(text(*five), "1011"
                           "0111001"
                           "01"
                           "0010011"
                           "01"
                           "0011101"
                           "01"
                           "0001011"
                           "01"
                           "0110001");
    // EAN-2 12: 12 mod 4 = 0, parity LL: 1011, L1 0011001, 01, L2 0010011.
    auto two = synth::addOnModules("12");
    ASSERT_TRUE(two);
    EXPECT_EQ(text(*two), "1011"
                          "0011001"
                          "01"
                          "0010011");
    // EAN-2 34: 34 mod 4 = 2, parity GL: G3 0100001, L4 0100011.
    EXPECT_EQ(text(*synth::addOnModules("34")), "1011"
                                                "0100001"
                                                "01"
                                                "0100011");
    // EAN-5 00000: check 0, parity GGLLL: G0 0100111, L0 0001101.
    EXPECT_EQ(text(*synth::addOnModules("00000")), "1011"
                                                   "0100111"
                                                   "01"
                                                   "0100111"
                                                   "01"
                                                   "0001101"
                                                   "01"
                                                   "0001101"
                                                   "01"
                                                   "0001101");
    std::string error;
    for (const char* bad : {"", "1", "123", "1234", "123456", "1a"}) {
        EXPECT_FALSE(synth::addOnModules(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }

    // Drawn right of the symbol after the gap, module for module.
    RenderSettings s;
    s.moduleWidth = 3.0;
    s.offsetX = -80.25;
    s.background = s.light;
    s.addOn = "52495";
    s.addOnGap = 7.5;
    auto f = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->addOnLeft, f->symbolRight + 7.5 * 3.0, 1e-9);
    EXPECT_NEAR(f->addOnRight, f->addOnLeft + 47 * 3.0, 1e-9);
    const auto expected = runs(*five);
    std::vector<Bar> found = bars(row(*f, 240), 225, 25, f->symbolRight + 1.0);
    ASSERT_EQ(found.size(), expected.size());
    for (size_t k = 0; k < found.size(); ++k) {
        EXPECT_NEAR(found[k].width, expected[k].second * 3.0, 0.02) << k;
        EXPECT_NEAR(found[k].left, f->addOnLeft + expected[k].first * 3.0, 0.02) << k;
    }
    // The main symbol is unchanged.
    RenderSettings plain = s;
    plain.addOn.clear();
    auto g = synth::renderFrame(ean13(), plain, 1);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->addOnLeft, 0.0);
    EXPECT_EQ(g->addOnRight, 0.0);
    std::vector<double> a = row(*f, 240), b = row(*g, 240);
    for (int i = 0; i < static_cast<int>(f->symbolRight) + 1; ++i) ASSERT_EQ(a[i], b[i]) << i;
    // A turned frame turns the add-on's extent too.
    s.rotate180 = true;
    auto t = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->addOnLeft, 640 - f->addOnRight, 1e-9);
    EXPECT_NEAR(t->addOnRight, 640 - f->addOnLeft, 1e-9);
}

TEST(PhotoEffectsTest, GlareIsABandOfLightThatSaturates) {
    RenderSettings s;
    s.width = 400;
    s.height = 100;
    s.span = 0.3;
    s.barHeight = 0.2;
    s.background = {100, 100, 100};
    s.glare = 80.0;
    s.glareX = 0.25;
    s.glareWidth = 0.05;
    // The band's mean over each pixel, by Simpson's rule.
    auto band = [&](int i) {
        const int n = 100;
        auto g = [&](double x) { return std::exp(-0.5 * std::pow((x - 100.0) / 20.0, 2)); };
        double sum = g(i) + g(i + 1);
        for (int k = 1; k < n; ++k) sum += (k % 2 ? 4 : 2) * g(i + static_cast<double>(k) / n);
        return 80.0 * sum / (3.0 * n);
    };
    for (bool turned : {false, true}) {
        s.rotate180 = turned;
        auto f = synth::renderFrame(ean13(), s, 1);
        ASSERT_TRUE(f);
        std::vector<double> v = row(*f, 3); // background only
        for (int i : {0, 60, 80, 99, 100, 110, 140, 250, 399})
            EXPECT_EQ(v[i], std::lround(100.0 + band(i))) << turned << " " << i;
    }
    // Far over 255 the band saturates, noise or not.
    s.rotate180 = false;
    s.glare = 400.0;
    s.noise = 8.0;
    auto f = synth::renderFrame(ean13(), s, 5);
    ASSERT_TRUE(f);
    for (int y = 0; y < 100; ++y)
        for (int x = 95; x < 105; ++x)
            ASSERT_EQ(f->pixels[static_cast<size_t>(y) * 400 + x], 255) << x << " " << y;
}

TEST(PhotoEffectsTest, InkSpreadOfAThirdOfAModuleAndLowLightRender) {
    // Every bar of a sharp EAN-13 is its run plus the spread, one-module bars
    // and spaces included, on a dim label.
    RenderSettings s;
    s.moduleWidth = 4.3;
    s.light = {140, 140, 140};
    s.background = s.light;
    const auto expected = runs(ean13().modules);
    for (double spread : {0.3, -0.3}) {
        s.inkSpread = spread;
        ASSERT_EQ(synth::checkSettings(s), "");
        auto f = synth::renderFrame(ean13(), s, 1);
        ASSERT_TRUE(f);
        std::vector<double> v = row(*f, 240);
        EXPECT_EQ(v[static_cast<size_t>(f->symbolLeft) - 10], 140);
        std::vector<Bar> found = bars(v, 140, 25);
        ASSERT_EQ(found.size(), expected.size()) << spread;
        for (size_t k = 0; k < found.size(); ++k)
            EXPECT_NEAR(found[k].width, (expected[k].second + spread) * 4.3, 0.03) << spread << " " << k;
    }
    // Dim, spread, defocused and in perspective, with an add-on and glare.
    s.inkSpread = 0.3;
    s.defocus = 0.9;
    s.perspective = -0.2;
    s.addOn = "52495";
    s.glare = 60;
    s.noise = 4;
    s.tilt = 3;
    s.moduleWidth = 0.0;
    s.span = 0.5;
    auto f = synth::renderFrame(ean13(), s, 3);
    ASSERT_TRUE(f);
    EXPECT_GT(f->addOnRight, f->addOnLeft);
}

TEST(PhotoEffectsTest, BadEffectSettingsAreRefusedWithAMessage) {
    auto with = [](auto change) {
        RenderSettings s;
        change(s);
        return s;
    };
    const RenderSettings bad[] = {
        with([](RenderSettings& s) { s.defocus = -0.1; }),
        with([](RenderSettings& s) { s.defocus = NAN; }),
        with([](RenderSettings& s) { s.defocus = 51.0; }),
        with([](RenderSettings& s) { s.perspective = 1.0; }),
        with([](RenderSettings& s) { s.perspective = -1.0; }),
        with([](RenderSettings& s) { s.perspective = NAN; }),
        with([](RenderSettings& s) {
            s.perspective = 0.2;
            s.curvature = 30.0;
        }),
        with([](RenderSettings& s) { s.labelMargin = NAN; }),
        with([](RenderSettings& s) { s.labelMargin = 2000.0; }),
        with([](RenderSettings& s) { s.addOn = "123"; }),
        with([](RenderSettings& s) { s.addOn = "1x"; }),
        with([](RenderSettings& s) { s.addOnGap = 0.0; }),
        with([](RenderSettings& s) { s.addOnGap = INFINITY; }),
        with([](RenderSettings& s) { s.glare = -1.0; }),
        with([](RenderSettings& s) { s.glare = NAN; }),
        with([](RenderSettings& s) { s.glareX = 11.0; }),
        with([](RenderSettings& s) { s.glareWidth = 0.0; }),
        with([](RenderSettings& s) { s.inkSpread = -1.0; }),
    };
    for (const auto& s : bad) {
        std::string error;
        EXPECT_FALSE(synth::renderFrame(ean13(), s, 1, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(synth::checkSettings(s), error);
    }
    EXPECT_NE(synth::checkSettings(with([](RenderSettings& s) { s.addOn = "123"; })).find("add-on"),
              std::string::npos);
    EXPECT_NE(synth::checkSettings(with([](RenderSettings& s) { s.perspective = 1.0; })).find("perspective"),
              std::string::npos);
    // The edges of the ranges are fine.
    for (const auto& s : {with([](RenderSettings& s) { s.perspective = -0.99; }),
                          with([](RenderSettings& s) { s.labelMargin = 0.0; }),
                          with([](RenderSettings& s) { s.addOn = "00000"; }),
                          with([](RenderSettings& s) { s.inkSpread = -0.3; })})
        EXPECT_EQ(synth::checkSettings(s), "");

    const std::vector<uint8_t> modules = {1, 0, 1};
    SignalSettings sig;
    sig.defocus = -0.5;
    EXPECT_TRUE(synth::renderSignal(modules, 0.0, 10, sig).empty());
    sig.defocus = NAN;
    EXPECT_TRUE(synth::renderSignal(modules, 0.0, 10, sig).empty());
}

} // namespace
