#include "ModelFixtures.h"

#include "models/AffineFitSolver.h"
#include "models/FitLanes8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

using Template = SymbolTemplate<float>;
using Fit = Template::FitResult;

uint32_t bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// A template of n samples with a random symmetric, diagonally dominant
// precision matrix and its own solver.
struct FitFixture {
    Template t;
    AffineFitSolver solver;

    FitFixture(unsigned n, unsigned seed) : t(0, '0', 0, 1.0f, n, 0, 0), solver(n) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-0.2f, 0.2f);
        float* W = t.get_precision();
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = 0; j <= i; ++j) W[i * n + j] = W[j * n + i] = i == j ? 2.0f + u(rng) : u(rng);
        t.set_solver(&solver);
    }
    void setMean(const std::vector<float>& m) { std::copy(m.begin(), m.end(), t.get_mean()); }
};

std::vector<float> rampSignal(unsigned n) {
    std::vector<float> s(n);
    for (unsigned i = 0; i < n; ++i) s[i] = 30.0f + 7.0f * float(i) + 20.0f * std::sin(0.7f * float(i));
    return s;
}

TEST(TemplateFit, RecoversKnownGainAndOffset) {
    const unsigned n = 12;
    const std::vector<float> s = rampSignal(n + 4);
    KiroImageView<float> view(uint32_t(s.size()), 1, uint32_t(s.size()), const_cast<float*>(s.data()));
    FitFixture f(n, 1);
    // The window runs over samples 2 ... 13 exactly.
    std::vector<float> m(n);
    for (unsigned i = 0; i < n; ++i) m[i] = 0.8f * s[i + 2] + 12.0f;
    f.setMean(m);

    Fit r;
    f.t.fit_signal(view, 2.0f, 13.0f, r, true);
    EXPECT_NEAR(r.a, 0.8f, 1e-3f);
    EXPECT_NEAR(r.b, 12.0f, 0.1f);
    EXPECT_NEAR(r.cost, 0.0f, 0.05f);
    float mean = 0;
    for (unsigned i = 0; i < n; ++i) mean += s[i + 2];
    EXPECT_NEAR(r.signal_mean, mean / float(n), 1e-3f);

    f.t.fit_signal(view, 2.0f, 13.0f, r, false);
    EXPECT_EQ(r.cost, -1.0f);
}

TEST(TemplateFit, WindowBetweenSamplesIsInterpolated) {
    // On a straight line interpolation is exact, so the fit is too.
    std::vector<float> s(20);
    for (unsigned i = 0; i < s.size(); ++i) s[i] = 10.0f + 3.0f * float(i);
    KiroImageView<float> view(20, 1, 20, s.data());
    FitFixture f(6, 2);
    std::vector<float> m(6);
    for (unsigned i = 0; i < 6; ++i) m[i] = 2.0f * (10.0f + 3.0f * (1.5f + 2.5f * float(i))) - 40.0f;
    f.setMean(m);
    Fit r;
    f.t.fit_signal(view, 1.5f, 14.0f, r, true);
    EXPECT_NEAR(r.a, 2.0f, 1e-3f);
    EXPECT_NEAR(r.b, -40.0f, 0.1f);
    EXPECT_NEAR(r.cost, 0.0f, 0.05f);
}

TEST(TemplateFit, SignalEqualToTheMeanFitsExactlyWhateverThePrior) {
    const std::vector<float> s = rampSignal(8);
    KiroImageView<float> view(8, 1, 8, const_cast<float*>(s.data()));
    for (float aSigma : {1000.0f, 0.25f, 1e-4f}) {
        FitFixture f(8, 3);
        f.setMean(s);
        f.t.set_a_fit_sigma(aSigma);
        Fit r;
        f.t.fit_signal(view, 0.0f, 7.0f, r, true);
        EXPECT_NEAR(r.a, 1.0f, 1e-4f) << aSigma;
        EXPECT_NEAR(r.b, 0.0f, 1e-2f) << aSigma;
        EXPECT_NEAR(r.cost, 0.0f, 1e-2f) << aSigma;
    }
}

TEST(TemplateFit, TinyGainSigmaHoldsTheGainNearOne) {
    const std::vector<float> s = rampSignal(10);
    KiroImageView<float> view(10, 1, 10, const_cast<float*>(s.data()));
    FitFixture f(10, 4);
    std::vector<float> m(10);
    for (unsigned i = 0; i < 10; ++i) m[i] = 0.5f * s[i] + 10.0f;
    f.setMean(m);
    Fit loose, tight;
    f.t.fit_signal(view, 0.0f, 9.0f, loose, false);
    f.t.set_a_fit_sigma(1e-3f);
    f.t.fit_signal(view, 0.0f, 9.0f, tight, false);
    EXPECT_NEAR(loose.a, 0.5f, 1e-3f);
    EXPECT_NEAR(tight.a, 1.0f, 1e-2f);
    // The offset takes up what the gain may not.
    EXPECT_LT(tight.b, loose.b);
}

// The solver's arithmetic written out as the plain formulas, sums in the
// order they name (Aᵀ W column by column).
void referenceSolve(const std::vector<float>& s, const float* m, const float* W, const float* P, float& a,
                    float& b) {
    const unsigned N = unsigned(s.size());
    std::vector<float> r(N), B0(N), B1(N);
    for (unsigned i = 0; i < N; ++i) r[i] = m[i] - (s[i] * 1.0f + 1.0f * 0.0f);
    for (unsigned j = 0; j < N; ++j) {
        float b0 = 0, b1 = 0;
        for (unsigned i = 0; i < N; ++i) {
            b0 += W[i * N + j] * s[i];
            b1 += W[i * N + j] * 1.0f;
        }
        B0[j] = b0;
        B1[j] = b1;
    }
    float M00 = P[0], M10 = P[2], M11 = P[3], g0 = 0, g1 = 0;
    for (unsigned k = 0; k < N; ++k) M00 += B0[k] * s[k];
    for (unsigned k = 0; k < N; ++k) M10 += 1.0f * B0[k];
    for (unsigned k = 0; k < N; ++k) M11 += B1[k] * 1.0f;
    for (unsigned k = 0; k < N; ++k) g0 += B0[k] * r[k];
    for (unsigned k = 0; k < N; ++k) g1 += B1[k] * r[k];
    const float D1 = (M00 / M10) * M11 - M10;
    const float D2 = M00 - (M10 / M11) * M10;
    const float D3 = M11 - (M10 / M00) * M10;
    a = 1.0f + (g0 / D2 - g1 / D1);
    b = 0.0f + (g1 / D3 - g0 / D1);
}

TEST(TemplateFit, MatchesTheFormulasToTheLastBit) {
    for (unsigned seed = 10; seed < 30; ++seed) {
        const unsigned n = seed < 20 ? 5 + seed % 7 : 30 + seed;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(0.0f, 255.0f);
        std::vector<float> s(n), m(n);
        for (unsigned i = 0; i < n; ++i) {
            s[i] = u(rng);
            m[i] = u(rng);
        }
        KiroImageView<float> view(n, 1, n, s.data());
        FitFixture f(n, seed);
        f.setMean(m);
        f.t.set_a_fit_sigma(0.25f);
        Fit r;
        f.t.fit_signal(view, 0.0f, float(n - 1), r, true);
        const float P[4] = {1.0f / (0.25f * 0.25f), 0.0f, 0.0f, 1.0f / (1000.0f * 1000.0f)};
        float a = 0, b = 0;
        referenceSolve(s, m.data(), f.t.get_precision(), P, a, b);
        EXPECT_EQ(r.a, a) << seed;
        EXPECT_EQ(r.b, b) << seed;

        // The cost in single precision: the diagonal, then the pairs i < j
        // with i outer and j inner.
        const float* W = f.t.get_precision();
        std::vector<float> e(n);
        for (unsigned i = 0; i < n; ++i) e[i] = r.a * s[i] + r.b - m[i];
        float diagonal = 0.0f, offDiagonal = 0.0f;
        for (unsigned i = 0; i < n; ++i) diagonal += W[i * n + i] * e[i] * e[i];
        for (unsigned i = 0; i < n; ++i)
            for (unsigned j = i + 1; j < n; ++j) offDiagonal += 2.0f * e[i] * W[j * n + i] * e[j];
        EXPECT_EQ(r.cost, std::sqrt(diagonal + offDiagonal)) << seed;
    }
}

TEST(TemplateFit, WithoutAMatchingSolverNothingIsFitted) {
    std::vector<float> s = rampSignal(6);
    KiroImageView<float> view(6, 1, 6, s.data());
    Template t(0, '0', 0, 1.0f, 4, 0, 0);
    Fit r;
    t.fit_signal(view, 0.0f, 3.0f, r, true);
    EXPECT_EQ(r.a, 1.0f);
    EXPECT_EQ(r.b, 0.0f);
    EXPECT_TRUE(std::isinf(r.cost));
    AffineFitSolver wrongLength(5);
    t.set_solver(&wrongLength);
    t.fit_signal(view, 0.0f, 3.0f, r, false);
    EXPECT_EQ(r.cost, -1.0f);
    // Windows past both ends of the signal are extrapolated from the end samples.
    AffineFitSolver solver(4);
    t.set_solver(&solver);
    t.fit_signal(view, -10.0f, 40.0f, r, true);
    EXPECT_TRUE(std::isfinite(r.signal_mean));
}

TEST(TemplateLikelihood, SumsTheBinsOfTheMappedWindow) {
    const unsigned n = 4;
    Template t = fixtures::makeTemplate(1, '1', 0, 1.0f, n, 16);
    std::vector<float> s = {0.0f, 32.0f, 64.0f, 96.0f, 128.0f};
    KiroImageView<float> view(5, 1, 5, s.data());
    const auto& d = t.get_distributions();

    Fit identity{1.0f, 0.0f, -1.0f, 0.0f};
    float expected = 0;
    for (unsigned i = 0; i < n; ++i) expected += d[i][d[i].compute_index(s[i])];
    EXPECT_FLOAT_EQ(t.evaluate_likelihood(view, 0.0f, 3.0f, identity), expected);

    // Mapped values outside [0, 255] are scored as 0 and as 255.
    Fit low{1.0f, -1000.0f, -1.0f, 0.0f}, high{1.0f, 1000.0f, -1.0f, 0.0f};
    float first = 0, last = 0;
    for (unsigned i = 0; i < n; ++i) {
        first += d[i][0];
        last += d[i][15];
    }
    EXPECT_FLOAT_EQ(t.evaluate_likelihood(view, 0.0f, 3.0f, low), first);
    EXPECT_FLOAT_EQ(t.evaluate_likelihood(view, 0.0f, 3.0f, high), last);

    // A window reaching the last sample, or past it, stays inside the signal.
    EXPECT_TRUE(std::isfinite(t.evaluate_likelihood(view, 1.0f, 4.0f, identity)));
    EXPECT_TRUE(std::isfinite(t.evaluate_likelihood(view, 2.0f, 9.0f, identity)));
    Fit nan{std::nanf(""), 0.0f, -1.0f, 0.0f};
    EXPECT_TRUE(std::isfinite(t.evaluate_likelihood(view, 0.0f, 3.0f, nan)));

    EXPECT_EQ(Template().evaluate_likelihood(view, 0.0f, 3.0f, identity), 0.0f);
}

// The fused fit and score samples the window once; it must give the floats
// of the two calls, on windows inside the signal, over its end, with no
// solver, a solver of another length and fewer distributions than samples.
TEST(TemplateLikelihood, FitAndScoreGivesTheTwoCallsBitForBit) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(0.0f, 255.0f);
    std::vector<float> s(80);
    for (float& v : s) v = u(rng);
    const KiroImageView<float> view(80, 1, 80, s.data());
    const struct {
        unsigned n;
        float start, end;
    } windows[] = {{7, 3.5f, 20.25f}, {13, 0.0f, 79.0f}, {24, 40.1f, 95.0f}, {5, -3.0f, 2.0f}};
    for (const auto& w : windows) {
        for (int solverKind = 0; solverKind < 3; ++solverKind) {
            SCOPED_TRACE(std::to_string(w.n) + " " + std::to_string(solverKind));
            Template t = fixtures::makeTemplate(2, '2', 0, 1.0f, w.n, 32);
            AffineFitSolver own(w.n), other(w.n + 1);
            if (solverKind == 1) t.set_solver(&own);
            if (solverKind == 2) t.set_solver(&other);
            Fit separate, fused;
            t.fit_signal(view, w.start, w.end, separate, false);
            const float expected = t.evaluate_likelihood(view, w.start, w.end, separate);
            EXPECT_EQ(t.fit_and_score(view, w.start, w.end, fused), expected);
            EXPECT_EQ(fused.a, separate.a);
            EXPECT_EQ(fused.b, separate.b);
            EXPECT_EQ(fused.signal_mean, separate.signal_mean);
            t.get_distributions().resize(w.n - 1);
            EXPECT_EQ(t.fit_and_score(view, w.start, w.end, fused),
                      t.evaluate_likelihood(view, w.start, w.end, fused));
        }
    }
}

// The fused score reads the distributions from a table of its own. It must
// give what they give: for mapped values past both ends of [0, 255] and of a
// distribution's domain, for distributions of different sizes, for a NaN
// sample, and after the distributions were changed. The tight prior keeps
// the fit near gain 1 and offset 0, so that the samples map to themselves.
TEST(TemplateLikelihood, FusedScoreReadsTheDistributionsAsTheyAre) {
    const unsigned n = 6;
    Template t = fixtures::makeTemplate(4, '4', 0, 1.0f, n);
    for (unsigned i = 0; i < n; ++i) {
        NPDistribution<float, float>& d = t.get_distributions()[i];
        d.set_domain(20.0f * float(i) - 30.0f, 120.0f + 25.0f * float(i), 3 + 2 * i);
        for (unsigned k = 0; k < d.get_n_bins(); ++k) d[k] = -0.5f * float(k + 3 * i);
    }
    t.set_a_fit_sigma(1e-6f);
    t.set_b_fit_sigma(1e-6f);
    AffineFitSolver solver(n);
    t.set_solver(&solver);
    const std::vector<std::vector<float>> signals = {
        {-900, 0, 900, -5, 300, 255, 0},
        {10, 40, 90, 160, 220, 250, 30},
        {-30, 31, 100, 171, 240, 245, 1},
        {10, 40, std::nanf(""), 160, 220, 250, 30},
    };
    auto expectSameScore = [&t](std::vector<float> signal) {
        const KiroImageView<float> view(uint32_t(signal.size()), 1, uint32_t(signal.size()), signal.data());
        Fit separate, fused;
        t.fit_signal(view, 0.0f, 5.0f, separate, false);
        const float expected = t.evaluate_likelihood(view, 0.0f, 5.0f, separate);
        EXPECT_EQ(bits(t.fit_and_score(view, 0.0f, 5.0f, fused)), bits(expected));
    };
    for (const std::vector<float>& signal : signals) expectSameScore(signal);

    t.get_distributions()[2][0] = 3.0f;
    t.get_distributions()[5].set_domain(0.0f, 255.0f, 2);
    for (const std::vector<float>& signal : signals) expectSameScore(signal);
}

// Windows fitted side by side, one a lane, must each get the floats of their
// own fit and score: for lengths that fill the passes of columns and leave
// parts of one, for samples the fit maps past [0, 255] and for a NaN
// window.
void expectLanesGiveTheSingleFits(unsigned lanes) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-40.0f, 300.0f);
    for (unsigned n : {5u, 13u, 34u, 40u}) {
        SCOPED_TRACE(n);
        FitFixture f(n, n);
        std::vector<float> m(n);
        for (float& v : m) v = u(rng);
        f.setMean(m);
        f.t.set_a_fit_sigma(0.25f);
        for (unsigned i = 0; i < n; ++i) {
            NPDistribution<float, float>& d = f.t.get_distributions()[i];
            d.set_domain(float(i) - 10.0f, 240.0f - float(i), 4 + i % 9);
            for (unsigned k = 0; k < d.get_n_bins(); ++k) d[k] = -0.1f * float((k * 7 + i) % 11);
        }
        std::vector<float> windows(lanes * n), means(lanes);
        for (unsigned q = 0; q < lanes; ++q) {
            for (unsigned i = 0; i < n; ++i)
                windows[lanes * i + q] = q == 3 && i == 2 ? std::nanf("") : u(rng);
            means[q] = u(rng);
        }
        std::vector<Fit> fits(lanes);
        std::vector<float> scores(lanes);
        const bool fitted =
            lanes == 4 ? f.t.fit_and_score_four(windows.data(), means.data(), fits.data(), scores.data())
                       : f.t.fit_and_score_eight(windows.data(), means.data(), fits.data(), scores.data());
        ASSERT_TRUE(fitted);
        for (unsigned q = 0; q < lanes; ++q) {
            SCOPED_TRACE(q);
            std::vector<float> window(n);
            for (unsigned i = 0; i < n; ++i) window[i] = windows[lanes * i + q];
            Fit single;
            EXPECT_EQ(bits(f.t.fit_and_score(window.data(), means[q], single)), bits(scores[q]));
            EXPECT_EQ(bits(fits[q].a), bits(single.a));
            EXPECT_EQ(bits(fits[q].b), bits(single.b));
            EXPECT_EQ(fits[q].cost, -1.0f);
            EXPECT_EQ(fits[q].signal_mean, means[q]);
        }
    }
}

TEST(TemplateLikelihood, FourWindowsAtOnceGiveTheSingleFitsBitForBit) {
    expectLanesGiveTheSingleFits(4);
    // A template without bins is left to the single fits.
    Template unbinned = fixtures::makeTemplate(1, '1', 0, 1.0f, 4);
    AffineFitSolver solver(4);
    unbinned.set_solver(&solver);
    unbinned.get_distributions()[1].bins.clear();
    const std::vector<float> windows(32, 50.0f), means(8, 50.0f);
    Fit fits[8];
    std::vector<float> scores(8, 1.0f);
    EXPECT_FALSE(unbinned.fit_and_score_four(windows.data(), means.data(), fits, scores.data()));
    EXPECT_FALSE(unbinned.fit_and_score_eight(windows.data(), means.data(), fits, scores.data()));
    EXPECT_EQ(scores, std::vector<float>(8, 1.0f));
}

TEST(TemplateLikelihood, EightWindowsAtOnceGiveTheSingleFitsBitForBit) {
    if (!eightFitLanes()) GTEST_SKIP() << "this processor has no AVX";
    expectLanesGiveTheSingleFits(8);
}

} // namespace
