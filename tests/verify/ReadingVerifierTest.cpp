#include "verify/ReadingVerifier.h"
#include "verify/EdgeResponse.h"
#include "verify/NearbyNumbers.h"

#include "synth/SignalRenderer.h"
#include "synth/Symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace vexo::verify;

namespace {

struct Look {
    double pixelsPerModule = 1.6;
    double blur = 1.2;    // Gaussian sigma, modules
    double defocus = 0.0; // sigma equivalent of a defocus disk, modules
    double inkSpread = 0.0;
    double dark = 60.0, light = 200.0;
    double noise = 2.0;
    double quiet = 12.0; // light modules each side
    uint64_t seed = 1;
};

// Three rows of a symbol's blurred bars with independent noise, and where
// its bars start and end.
struct Band {
    std::vector<unsigned char> rows;
    std::size_t width = 0;
    double left = 0.0, right = 0.0;
};

Band render(const std::vector<uint8_t>& symbolModules, const Look& look) {
    std::vector<uint8_t> modules(std::size_t(look.quiet), 0);
    modules.insert(modules.end(), symbolModules.begin(), symbolModules.end());
    modules.insert(modules.end(), std::size_t(look.quiet), 0);
    synth::SignalSettings s;
    s.spacing = 1.0 / look.pixelsPerModule;
    s.blur = look.blur;
    s.defocus = look.defocus;
    s.inkSpread = look.inkSpread;
    s.gain = look.light - look.dark;
    s.offset = look.dark;
    // renderSignal takes 1 as dark; the light fraction is what it gives.
    std::vector<uint8_t> inverted(modules.size());
    for (std::size_t i = 0; i < modules.size(); ++i) inverted[i] = modules[i];
    const int count = int(std::ceil(double(modules.size()) * look.pixelsPerModule));
    const std::vector<float> signal = synth::renderSignal(inverted, 0.0, count, s);
    Band b;
    b.width = signal.size();
    b.left = look.quiet * look.pixelsPerModule;
    b.right = (look.quiet + double(symbolModules.size())) * look.pixelsPerModule;
    std::mt19937 rng(unsigned(look.seed));
    std::normal_distribution<double> noise(0.0, look.noise);
    for (int r = 0; r < 3; ++r)
        for (float v : signal)
            b.rows.push_back(static_cast<unsigned char>(std::clamp(std::lround(v + noise(rng)), 0L, 255L)));
    return b;
}

Band renderNumber(synth::SymbolType type, const std::string& number, const Look& look) {
    const auto symbol = synth::makeSymbol(type, number);
    EXPECT_TRUE(symbol);
    return render(symbol ? symbol->modules : std::vector<uint8_t>{}, look);
}

Verdict verifyBand(const Band& b, BCTypes type, const std::vector<std::string>& candidates,
                   double shift = 0.0, const VerifierOptions& options = {}) {
    Profile p;
    EXPECT_TRUE(profileOfRows(b.rows.data(), b.width, b.width, 3, p));
    ReadingVerifier verifier(options);
    return verifier.verify(p, type, candidates, b.left + shift, b.right + shift);
}

struct Blurred {
    const char* name;
    synth::SymbolType synthType;
    BCTypes type;
    const char* number;
    Look look;
};

Look look(double ppm, double blur, double defocus, double spread, double noise, uint64_t seed) {
    Look l;
    l.pixelsPerModule = ppm, l.blur = blur, l.defocus = defocus, l.inkSpread = spread, l.noise = noise;
    l.seed = seed;
    return l;
}

const Blurred kBlurred[] = {
    {"EAN-13, sigma 1.2", synth::SymbolType::EAN13, BCT_EAN13, "4006381333931",
     look(1.6, 1.2, 0.0, 0.0, 2.0, 1)},
    {"UPC-A, sigma 1.4, thin bars", synth::SymbolType::UPCA, BCT_UPCA, "036000291452",
     look(1.5, 1.4, 0.0, -0.2, 2.0, 2)},
    {"UPC-A, defocus 1.1", synth::SymbolType::UPCA, BCT_UPCA, "071831007995",
     look(1.4, 0.0, 1.1, 0.0, 2.0, 3)},
    {"EAN-8, sigma 1.0, 1.2 px a module", synth::SymbolType::EAN8, BCT_EAN8, "96385074",
     look(1.2, 1.0, 0.0, 0.1, 3.0, 4)},
    {"UPC-E, sigma 1.1", synth::SymbolType::UPCE, BCT_UPCE, "01234565", look(2.0, 1.1, 0.0, 0.0, 2.0, 5)},
};

} // namespace

TEST(EdgeResponse, IsTheGaussianOrTheDiskAloneAndRisesFromZeroToOne) {
    const EdgeResponse gauss(0.8, 0.0);
    // Within a twentieth of a grey level of a contrast of 200.
    for (double d = -4.0; d <= 4.0; d += 0.37) EXPECT_NEAR(gauss(d), normalCdf(d / 0.8), 5e-4) << d;
    // A wide disk with little Gaussian: the semicircle's distribution.
    const EdgeResponse disk(0.25, 2.0);
    for (double d : {-1.5, -0.5, 0.0, 0.7, 1.4}) {
        const double c = d / 2.0;
        EXPECT_NEAR(disk(d), 0.5 + (c * std::sqrt(1 - c * c) + std::asin(c)) / 3.14159265358979, 0.02) << d;
    }
    for (const EdgeResponse& e : {gauss, disk, EdgeResponse(1.3, 1.7)}) {
        double last = 0.0;
        for (double d = -e.reach() - 1.0; d <= e.reach() + 1.0; d += 0.01) {
            EXPECT_GE(e(d), last - 1e-12);
            EXPECT_NEAR(e(d) + e(-d), 1.0, 2e-5);
            last = e(d);
        }
        EXPECT_EQ(e(-e.reach() - 0.5), 0.0);
        EXPECT_EQ(e(e.reach() + 0.5), 1.0);
    }
    // Nonsense blur is clamped, not trusted.
    EXPECT_TRUE(std::isfinite(EdgeResponse(std::nan(""), -3.0)(0.3)));
}

// The Gaussian's distribution averaged over the semicircle, as an integral
// over the angle s = cos(a) by the midpoint rule on 4000 slices.
double integratedResponse(double d, double sigma, double radius) {
    const double pi = 3.14159265358979323846;
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i < 4000; ++i) {
        const double a = (i + 0.5) * pi / 4000.0, w = std::sin(a) * std::sin(a);
        sum += w * 0.5 * std::erfc(-(d - radius * std::cos(a)) / sigma / std::sqrt(2.0));
        weights += w;
    }
    return sum / weights;
}

TEST(EdgeResponse, IsTheIntegralOverTheDiskAndItsDerivativesAreItsSlopes) {
    struct Blur {
        double sigma, radius;
    };
    for (const Blur b : {Blur{0.26, 0.1}, Blur{0.3, 4.0}, Blur{0.6, 0.5}, Blur{1.1, 1.2}, Blur{2.0, 3.0}}) {
        const EdgeResponse e(b.sigma, b.radius);
        const double h = 1e-3;
        const EdgeResponse sigmaUp(b.sigma + h, b.radius), sigmaDown(b.sigma - h, b.radius),
            radiusUp(b.sigma, b.radius + h), radiusDown(b.sigma, b.radius - h);
        // At the table's steps the sum over the disk; between them, within
        // the interpolation's error (a third of a grey level in 200 for the
        // sharpest edge).
        for (int k = -48; k <= 48; k += 3) {
            const double d = k / EdgeResponse::kSteps, between = d + 0.5 / EdgeResponse::kSteps;
            EXPECT_NEAR(e(d), integratedResponse(d, b.sigma, b.radius), 1e-5) << b.sigma << " " << b.radius;
            EXPECT_NEAR(e(between), integratedResponse(between, b.sigma, b.radius), 2e-3) << b.sigma;
            EXPECT_NEAR(e.bySigma(d), (sigmaUp(d) - sigmaDown(d)) / (2 * h), 2e-3) << b.sigma << " " << d;
            EXPECT_NEAR(e.byRadius(d), (radiusUp(d) - radiusDown(d)) / (2 * h), 2e-3) << b.radius << " " << d;
        }
    }
}

TEST(ReadingVerifier, TakesTheRightNumberOfABlurredBandAndFitsItsBlur) {
    for (const Blurred& c : kBlurred) {
        SCOPED_TRACE(c.name);
        const Band b = renderNumber(c.synthType, c.number, c.look);
        const Verdict v = verifyBand(b, c.type, {c.number}, 0.6);
        EXPECT_TRUE(v.accepted) << "rms " << v.rms << " gap " << v.gap << " rival " << v.rival;
        EXPECT_EQ(v.number, c.number);
        EXPECT_GT(v.rivals, 10u);
        EXPECT_NEAR(v.fit.geometry.x0, b.left, 0.5);
        EXPECT_NEAR(v.fit.geometry.width, c.look.pixelsPerModule, 0.03);
        EXPECT_NEAR(v.contrast, c.look.light - c.look.dark, 15.0);
        // The fitted blur as the variance of the Gaussian and the disk
        // (r^2 / 4) against the rendered one.
        const auto& g = v.fit.geometry;
        const double fitted = std::sqrt(g.sigma * g.sigma + g.radius * g.radius / 4.0);
        const double rendered = std::hypot(c.look.blur, c.look.defocus);
        EXPECT_NEAR(fitted, rendered, 0.25 * rendered);
    }
}

TEST(ReadingVerifier, RefusesANumberTwoDigitsFromTheBars) {
    for (const Blurred& c : kBlurred) {
        SCOPED_TRACE(c.name);
        const Band b = renderNumber(c.synthType, c.number, c.look);
        // Every rival differs from the truth; the nearest ones are the
        // hardest, so take a few of them from the list.
        const std::vector<std::string> rivals = nearbyNumbers(c.type, c.number);
        ASSERT_FALSE(rivals.empty());
        for (std::size_t k = 0; k < rivals.size(); k += rivals.size() / 4 + 1) {
            const Verdict v = verifyBand(b, c.type, {rivals[k]});
            EXPECT_FALSE(v.accepted && v.number == rivals[k]) << rivals[k] << " gap " << v.gap;
        }
        // Given a rival and the truth, it takes the truth.
        const Verdict both = verifyBand(b, c.type, {rivals.front(), c.number});
        EXPECT_TRUE(both.accepted);
        EXPECT_EQ(both.number, c.number);
        // A rival two digits from the truth, alone, climbs to it.
        VerifierOptions climbing;
        climbing.climbs = 1;
        // A rival two digits from the truth, alone, climbs to it too.
        const Verdict alone = verifyBand(b, c.type, {rivals.back()}, 0.0, climbing);
        EXPECT_TRUE(alone.accepted);
        EXPECT_EQ(alone.number, c.number);
    }
}

TEST(ReadingVerifier, RefusesBarsThatAreNoSymbol) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 6; ++trial) {
        // Random bars and spaces of 1 to 4 modules, over a symbol's length.
        std::vector<uint8_t> modules;
        uint8_t dark = 1;
        while (modules.size() < 95) {
            modules.insert(modules.end(), std::size_t(1 + rng() % 4), dark);
            dark ^= 1;
        }
        modules.resize(95);
        modules.back() = 1;
        Look l;
        l.seed = uint64_t(trial);
        const Band b = render(modules, l);
        const Verdict v = verifyBand(b, BCT_EAN13, {"4006381333931"});
        EXPECT_FALSE(v.accepted) << "rms " << v.rms << " gap " << v.gap;
    }
}

TEST(ReadingVerifier, GivesNoVerdictOnInputThatHoldsNone) {
    const Band b = renderNumber(synth::SymbolType::EAN13, "4006381333931", Look{});
    Profile p;
    ASSERT_TRUE(profileOfRows(b.rows.data(), b.width, b.width, 3, p));
    ReadingVerifier verifier;
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> extents[] = {{b.right, b.left}, {nan, b.right}, {b.left, inf},
                                                 {-1e9, -1e8},      {1e8, 1e9},     {0.0, 0.0}};
    for (const auto& [left, right] : extents)
        EXPECT_FALSE(verifier.verify(p, BCT_EAN13, {"4006381333931"}, left, right).accepted);
    EXPECT_FALSE(verifier.verify(p, BCT_EAN13, {}, b.left, b.right).accepted);
    EXPECT_FALSE(verifier.verify(p, BCT_EAN13, {"4006381333932", "junk"}, b.left, b.right).accepted);
    EXPECT_FALSE(verifier.verify(Profile{}, BCT_EAN13, {"4006381333931"}, b.left, b.right).accepted);
    // A flat band: no bars to fit.
    Profile flat;
    flat.values.assign(b.width, 180.0f);
    flat.noise = 1.0;
    EXPECT_FALSE(verifier.verify(flat, BCT_EAN13, {"4006381333931"}, b.left, b.right).accepted);
    // Rows that do not make a profile.
    EXPECT_FALSE(profileOfRows(nullptr, 10, 10, 3, p));
    EXPECT_FALSE(profileOfRows(b.rows.data(), b.width, b.width, 1, p));
    EXPECT_FALSE(profileOfRows(b.rows.data(), 2, b.width, 3, p));
}
