/*
 * Renders symbols through synth::renderFrame and measures the resulting pixels against geometry
 * and optics worked out by hand in each test. A typical test fills a RenderSettings, renders,
 * checks the extents reported in the Frame, then takes one pixel row with row() and reduces it
 * with bars() or fallingCrossing() to sub-pixel widths and edge positions. Partly dark pixels
 * carry the sub-pixel information, so the measurements need the true light and dark levels.
 * Several tests reuse one settings object, so a value set early still holds in later renders
 * unless it is set again.
 */
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using synth::Frame;
using synth::RenderSettings;

constexpr double pi = 3.14159265358979323846;

// The full symbol is 95 modules wide, the figure that the expectations on span and module width
// rely on.
synth::Symbol ean13() {
    return *synth::makeSymbol(synth::SymbolType::EAN13, "400638133393");
}

// A symbol of one wide bar, to see a single edge on each side.
synth::Symbol wideBar(int modules, int quiet) {
    synth::Symbol s;
    s.modules.assign(static_cast<size_t>(modules), 1);
    s.quietLeft = s.quietRight = quiet;
    return s;
}

// Takes the first channel of each pixel: the grey level of a one-channel frame, one colour
// component of a three-channel one.
std::vector<double> row(const Frame& f, int y) {
    std::vector<double> v(static_cast<size_t>(f.width));
    for (int x = 0; x < f.width; ++x) v[x] = f.pixels[(static_cast<size_t>(y) * f.width + x) * f.channels];
    return v;
}

// Where a falling run of `v` crosses `level`, in continuous pixel
// coordinates (pixel centres at x + 0.5), searching from `from`.
double fallingCrossing(const std::vector<double>& v, double level, int from = 1) {
    // Starting at 1 or later keeps v[i - 1] in range. The crossing is interpolated between two
    // pixel centres: with v[9] = 200, v[10] = 100 and level 150 it is 10 - 0.5 + 50 / 100 = 10.0,
    // the border between the two pixels.
    for (size_t i = std::max(from, 1); i < v.size(); ++i)
        if (v[i - 1] > level && v[i] <= level) return i - 0.5 + (v[i - 1] - level) / (v[i - 1] - v[i]);
    // No crossing found; -1 lies outside the row, so a position comparison with a real edge fails.
    return -1.0;
}

// The bars of a sharp row as runs of pixels darker than `light`, each with
// its width (the dark fraction summed over the run) and its centroid.
struct Bar {
    double width = 0.0;
    // While bars() is still summing, this holds the darkness-weighted sum of positions; it becomes
    // a position after the division at the end.
    double centre = 0.0;
};
std::vector<Bar> bars(const std::vector<double>& v, double light, double dark) {
    std::vector<Bar> out;
    bool inBar = false;
    for (size_t i = 0; i < v.size(); ++i) {
        // Darkness as a fraction: with light 225 and dark 25, a pixel of 125 is half covered and
        // adds 0.5 to the width.
        double d = (light - v[i]) / (light - dark);
        // With 200 levels between light and dark, one level is 0.005, so a pixel even one level
        // darker than the light still counts towards a bar.
        if (d <= 0.004) { // below a rounding step of 8 bits
            inBar = false;
            continue;
        }
        if (!inBar) out.push_back({});
        inBar = true;
        out.back().width += d;
        out.back().centre += d * (i + 0.5);
    }
    // The width cannot be zero here, since a bar is created only together with a first pixel above
    // the threshold.
    for (auto& b : out) b.centre /= b.width;
    return out;
}

TEST(FrameRendererTest, PlacesTheSymbolAsAsked) {
    RenderSettings s;
    s.span = 0.7;
    s.offsetX = 12.5;
    s.offsetY = -40.0;
    auto f = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width, 640);
    EXPECT_EQ(f->height, 480);
    EXPECT_EQ(f->channels, 1);
    EXPECT_EQ(f->pixels.size(), 640u * 480u);
    EXPECT_NEAR(f->symbolRight - f->symbolLeft, 0.7 * 640, 1e-9);
    EXPECT_NEAR(0.5 * (f->symbolLeft + f->symbolRight), 320 + 12.5, 1e-9);
    EXPECT_NEAR(f->centreY, 240 - 40.0, 1e-9);
    // The bar height is a fraction of the frame height; 0.5 is the default, which this test leaves
    // alone.
    EXPECT_NEAR(f->symbolBottom - f->symbolTop, 0.5 * 480, 1e-9);
    EXPECT_NEAR(f->moduleWidth, 0.7 * 640 / 95, 1e-9);

    // The module width in pixels overrides the span.
    s.moduleWidth = 3.25;
    // The span is still 0.7, which would give 448 pixels; the module width must win with 95 x 3.25
    // = 308.75.
    f = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->symbolRight - f->symbolLeft, 95 * 3.25, 1e-9);

    // The measured bars of a sharp frame are the symbol's, module for module.
    s = RenderSettings{};
    // A fractional width puts bar edges inside pixels, so this also checks how partly covered
    // pixels are shaded.
    s.moduleWidth = 4.3;
    // Without this, a background darker than the label would be picked up by bars() as extra dark
    // runs.
    s.background = s.light;
    f = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(f);
    std::vector<Bar> found = bars(row(*f, 240), 225, 25);
    std::vector<double> expected;
    const auto& m = ean13().modules;
    // A run is entered at its first dark module only, because later ones have a dark left
    // neighbour. Two dark modules give 2 x 4.3 = 8.6 pixels.
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i] && (i == 0 || !m[i - 1])) {
            size_t j = i;
            while (j < m.size() && m[j]) ++j;
            expected.push_back((j - i) * 4.3);
        }
    // The counts must match before the loop below indexes both lists together.
    ASSERT_EQ(found.size(), expected.size());
    for (size_t k = 0; k < found.size(); ++k) EXPECT_NEAR(found[k].width, expected[k], 0.02) << k;
}

TEST(FrameRendererTest, BlurIsTheStandardDeviationInModuleWidths) {
    // A Gaussian edge falls from 84.13 % to 15.87 % over two standard
    // deviations; averaging over a pixel adds 1/12 to its variance. Modules
    // are wide, so that reading the crossings between pixel centres is exact
    // to 0.2 %.
    const double mw = 16.0;
    for (double blur : {0.3, 1.0, 1.7}) {
        RenderSettings s;
        s.width = 1600;
        s.height = 300;
        s.barHeight = 0.9;
        s.moduleWidth = mw;
        s.blur = blur;
        auto f = synth::renderFrame(wideBar(40, 20), s, 1);
        ASSERT_TRUE(f);
        EXPECT_DOUBLE_EQ(f->blurSigma, blur * mw);
        std::vector<double> v = row(*f, 150);
        // The 640-pixel bar runs from 480 to 1120. The light level is read 160 pixels left of it,
        // halfway into the quiet zone, and the dark level at its middle. Even the widest blur,
        // sigma 27.2 pixels, leaves both places almost untouched.
        const double light = v[static_cast<size_t>(f->symbolLeft - 160)], dark = v[800];
        ASSERT_NEAR(light, 225, 0.5);
        ASSERT_NEAR(dark, 25, 0.5);
        double hi = fallingCrossing(v, dark + 0.841345 * (light - dark), 100);
        double lo = fallingCrossing(v, dark + 0.158655 * (light - dark), 100);
        // For blur 0.3 the sigma is 4.8 pixels, and with the pixel's share sqrt(23.04 + 0.083) =
        // 4.809, so the two crossings should lie about 9.62 pixels apart.
        double sigma = std::sqrt(blur * mw * blur * mw + 1.0 / 12);
        EXPECT_NEAR(lo - hi, 2 * sigma, 0.01 * sigma) << blur;
        // The edge sits where the symbol's first bar begins.
        EXPECT_NEAR(fallingCrossing(v, 0.5 * (light + dark), 100), f->symbolLeft, 0.1) << blur;
    }
}

TEST(FrameRendererTest, InkSpreadAndTiltMoveTheBarEdges) {
    RenderSettings s;
    s.width = 400;
    s.height = 200;
    s.moduleWidth = 5.0;
    s.barHeight = 0.8;
    s.background = s.light;
    // The spread is the total change of a bar's width in modules, not the change per side: 0.3
    // gives 20.3 x 5 = 101.5 pixels and -0.3 gives 98.5.
    for (double spread : {0.3, -0.3}) {
        s.inkSpread = spread;
        auto f = synth::renderFrame(wideBar(20, 10), s, 1);
        ASSERT_TRUE(f);
        std::vector<Bar> b = bars(row(*f, 100), 225, 25);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NEAR(b[0].width, (20 + spread) * 5.0, 0.05) << spread;
    }
    // Tilted bars lean their tops to the right: the bar moves by tan(tilt)
    // per row, and keeps its width along the row.
    s.inkSpread = 0.0;
    s.tilt = 10.0;
    auto f = synth::renderFrame(wideBar(20, 10), s, 1);
    ASSERT_TRUE(f);
    // Bars 0.8 of 200 rows high cover about rows 20 to 180, so both rows cut through the bar. They
    // are 120 rows apart, which makes the expected shift about 21.2 pixels.
    std::vector<Bar> top = bars(row(*f, 40), 225, 25), bottom = bars(row(*f, 160), 225, 25);
    ASSERT_EQ(top.size(), 1u);
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_NEAR(top[0].centre - bottom[0].centre, 120 * std::tan(10 * pi / 180), 0.05);
    // The tilt is a shear: a true rotation would widen the cut along the row to 100 / cos(10
    // degrees), about 101.5.
    EXPECT_NEAR(top[0].width, 100.0, 0.05);
}

TEST(FrameRendererTest, CurvatureForeshortensModulesTowardsBothEnds) {
    // Alternating bars and spaces, one module each, wrapped so that they
    // subtend 120 degrees: seen orthographically, module k spans
    // R (sin a(k + 1) - sin a(k)), a(k) = (k - n / 2) 120 degrees / n.
    synth::Symbol s;
    // An odd count makes the pattern begin and end with a bar, giving 26 bars, so both ends can be
    // measured.
    const int n = 51;
    for (int k = 0; k < n; ++k) s.modules.push_back(k % 2 == 0);
    s.quietLeft = s.quietRight = 5;
    RenderSettings r;
    r.width = 1200;
    r.height = 40;
    r.span = 0.8;
    r.curvature = 120.0;
    r.background = r.light;
    auto f = synth::renderFrame(s, r, 1);
    ASSERT_TRUE(f);
    const double theta = 120.0 * pi / 180;
    // The span is the chord of the arc, 2 R sin(theta / 2), here 960 pixels, which gives a radius
    // of about 554.
    const double radius = 0.8 * 1200 / (2 * std::sin(theta / 2));
    auto x = [&](double m) { return 600 + radius * std::sin((m - 0.5 * n) * theta / n); };
    // The reported module width is the arc length of a module, about 22.8 pixels, which is what a
    // module facing the viewer shows. Those nearer the ends look narrower.
    EXPECT_NEAR(f->moduleWidth, radius * theta / n, 1e-9);
    EXPECT_NEAR(f->symbolLeft, x(0), 1e-9);
    EXPECT_NEAR(f->symbolRight, x(n), 1e-9);

    std::vector<Bar> found = bars(row(*f, 20), 225, 25);
    ASSERT_EQ(found.size(), static_cast<size_t>((n + 1) / 2));
    for (size_t b = 0; b < found.size(); ++b) {
        const int k = static_cast<int>(2 * b);
        EXPECT_NEAR(found[b].width, x(k + 1) - x(k), 0.03) << "bar " << b;
    }
    // The end modules are about cos(60 degrees less half a module) of the
    // central ones.
    const double halfModule = 0.5 * theta / n;
    // The middle module, 25, is a space, so the reference is bar 13, module 26, right beside it.
    // The end module's centre is at about 58.8 degrees, so the ratio should be near 0.518.
    EXPECT_NEAR(found.front().width / found[found.size() / 2].width, std::cos(theta / 2 - halfModule), 0.01);
    EXPECT_NEAR(found.back().width, found.front().width, 0.03);
}

TEST(FrameRendererTest, SameSeedSameFrameAndTheNoiseFollowsTheSeed) {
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
    // Many effects are on at once, so equal frames for equal seeds cover their combination and not
    // just the noise.
    auto a = synth::renderFrame(ean13(), s, 42), b = synth::renderFrame(ean13(), s, 42);
    auto c = synth::renderFrame(ean13(), s, 43);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->channels, 3);
    EXPECT_EQ(a->pixels, b->pixels);
    EXPECT_NE(a->pixels, c->pixels);
    // Without noise the seed does not matter.
    s.noise = 0.0;
    EXPECT_EQ(synth::renderFrame(ean13(), s, 1)->pixels, synth::renderFrame(ean13(), s, 2)->pixels);
}

TEST(FrameRendererTest, GreyIsTheLuminanceOfColourAndRotationTurnsTheFrame) {
    RenderSettings s;
    s.dark = {20, 30, 90};
    s.light = {220, 210, 190};
    s.background = {60, 90, 60};
    s.blur = 0.6;
    s.gradientX = 0.1;
    // Moves the symbol off centre, so that turning the frame visibly moves it: centreY goes from
    // 270 to 210.
    s.offsetY = 30;
    auto grey = synth::renderFrame(ean13(), s, 1);
    s.colour = true;
    auto colour = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(grey && colour);
    // A step of 97 shares no factor with the width of 640, so the samples spread over different
    // columns. The tolerance of 1 allows for rounding in the three channels and again in the grey
    // value.
    for (size_t i = 0; i < grey->pixels.size(); i += 97) {
        const uint8_t* p = &colour->pixels[3 * i];
        EXPECT_NEAR(grey->pixels[i], 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2], 1.0) << i;
    }

    s.rotate180 = true;
    auto turned = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(turned);
    // Counts pixels, not bytes: the turn reverses the order of pixels but keeps the channel order
    // within each one.
    const size_t n = turned->pixels.size() / 3;
    for (size_t i = 0; i < n; i += 89)
        for (size_t c = 0; c < 3; ++c)
            ASSERT_EQ(turned->pixels[3 * i + c], colour->pixels[3 * (n - 1 - i) + c]);
    EXPECT_NEAR(turned->symbolLeft, 640 - colour->symbolRight, 1e-9);
    EXPECT_NEAR(turned->symbolTop, 480 - colour->symbolBottom, 1e-9);
    EXPECT_NEAR(turned->centreY, 480 - colour->centreY, 1e-9);
}

TEST(FrameRendererTest, IlluminationGradientScalesTheLightLinearly) {
    RenderSettings s;
    s.width = 200;
    s.height = 100;
    // A small symbol in the middle keeps the label away from the corners, so the pixels compared
    // below show background alone.
    s.span = 0.2;
    s.background = {100, 100, 100};
    s.gradientX = 0.5;
    s.gradientY = 0.2;
    auto f = synth::renderFrame(ean13(), s, 1);
    ASSERT_TRUE(f);
    auto at = [&](int x, int y) { return f->pixels[static_cast<size_t>(y) * 200 + x]; };
    // The light is taken at pixel centres and is unscaled at the middle of the frame. This corner
    // gives 100 x (1 - 0.24875 - 0.099) = 65.2, so 65, and the opposite one 134.8, so 135.
    EXPECT_EQ(at(0, 0), std::lround(100 * (1 + 0.5 * (0.5 / 200 - 0.5) + 0.2 * (0.5 / 100 - 0.5))));
    EXPECT_EQ(at(199, 99), std::lround(100 * (1 + 0.5 * (199.5 / 200 - 0.5) + 0.2 * (99.5 / 100 - 0.5))));
}

TEST(FrameRendererTest, BadSettingsAreRefusedWithAMessage) {
    auto with = [](auto change) {
        RenderSettings s;
        change(s);
        return s;
    };
    // Each entry changes one setting from valid defaults, so a refusal can be put down to that
    // setting. NaN needs its own cases because it compares false with every bound, and a plain
    // "less than" check would let it pass.
    const RenderSettings bad[] = {
        with([](RenderSettings& s) { s.width = 0; }),
        with([](RenderSettings& s) { s.height = 9000; }),
        with([](RenderSettings& s) { s.span = 0.0; }),
        with([](RenderSettings& s) { s.moduleWidth = -1.0; }),
        with([](RenderSettings& s) { s.barHeight = 0.0; }),
        with([](RenderSettings& s) { s.blur = -0.1; }),
        with([](RenderSettings& s) { s.blur = NAN; }),
        with([](RenderSettings& s) { s.inkSpread = 1.0; }),
        with([](RenderSettings& s) { s.noise = -1.0; }),
        with([](RenderSettings& s) { s.tilt = 46.0; }),
        with([](RenderSettings& s) { s.curvature = 181.0; }),
        with([](RenderSettings& s) { s.offsetX = INFINITY; }),
        with([](RenderSettings& s) { s.light = {0, 300, 0}; }),
        with([](RenderSettings& s) { s.rotation = NAN; }),
        with([](RenderSettings& s) { s.rotation = 2e6; }),
    };
    for (const auto& s : bad) {
        std::string error;
        EXPECT_FALSE(synth::renderFrame(ean13(), s, 1, &error));
        EXPECT_FALSE(error.empty());
        // The renderer must report the very message that checkSettings gives for the same
        // settings.
        EXPECT_EQ(synth::checkSettings(s), error);
    }
    std::string error;
    // The settings are valid here, so the refusal has to come from the symbol having no modules.
    EXPECT_FALSE(synth::renderFrame(synth::Symbol{}, RenderSettings{}, 1, &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
