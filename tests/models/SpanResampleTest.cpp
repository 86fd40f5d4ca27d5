#include "models/SpanResample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using vexo::spanSamples;
using vexo::resampleSpan;

TEST(SpanResample, CellMeansOfALinearSignal) {
    // A ramp s[i] = 2 i: the mean over any cell is the value at its centre,
    // beyond the ends the end values hold.
    std::vector<float> s(200);
    for (size_t i = 0; i < s.size(); ++i) s[i] = 2.0f * float(i);
    std::vector<double> prefix;
    std::vector<float> out;
    const vexo::SpanResample grid = resampleSpan(s.data(), s.size(), 50.0f, 145.0f, prefix, out);
    const int margin = int(std::lround(vexo::spanMarginFraction * spanSamples));
    ASSERT_EQ(out.size(), size_t(spanSamples + 2 * margin));
    EXPECT_FLOAT_EQ(grid.step, 95.0f / spanSamples);
    EXPECT_FLOAT_EQ(grid.left, float(margin));
    EXPECT_FLOAT_EQ(grid.right, float(margin + spanSamples));
    for (size_t j = 0; j < out.size(); ++j) {
        const double centre = 50.0 + (double(j) - margin + 0.5) * grid.step;
        EXPECT_NEAR(out[j], 2.0 * centre, 1e-3) << j;
    }
    // Limits near the ends reach past the signal: the end values repeat.
    resampleSpan(s.data(), s.size(), 2.0f, 198.0f, prefix, out);
    EXPECT_FLOAT_EQ(out.front(), 0.0f);
    EXPECT_FLOAT_EQ(out.back(), 398.0f);
}

TEST(SpanResample, ABarLandsOnTheSameSamplesAtAnyPixelSize) {
    // A bar from module 10 to 14 of a 32-module span, averaged into pixels
    // at 1.5 and at 4 pixels a module: its edges cross the half level at the
    // same resampled positions. Sample i is the mean of pixel i, so its
    // position is the pixel's centre: the limits are given in samples.
    auto render = [](double ppm) {
        std::vector<float> s(size_t(60 * ppm));
        for (size_t i = 0; i < s.size(); ++i) {
            const double lo = 24.0 * ppm, hi = 28.0 * ppm;
            const double dark = std::max(0.0, std::min(double(i) + 1.0, hi) - std::max(double(i), lo));
            s[i] = float(200.0 - 150.0 * dark);
        }
        return s;
    };
    auto halfCrossings = [](const std::vector<float>& v) {
        std::vector<double> at;
        for (size_t j = 1; j < v.size(); ++j)
            if ((v[j - 1] - 125.0f) * (v[j] - 125.0f) < 0.0f)
                at.push_back(double(j - 1) + (v[j - 1] - 125.0) / (double(v[j - 1]) - double(v[j])));
        return at;
    };
    std::vector<double> prefix;
    std::vector<float> a, b;
    const std::vector<float> fine = render(4.0), coarse = render(1.5);
    resampleSpan(fine.data(), fine.size(), 14.0f * 4.0f - 0.5f, 46.0f * 4.0f - 0.5f, prefix, a);
    resampleSpan(coarse.data(), coarse.size(), 14.0f * 1.5f - 0.5f, 46.0f * 1.5f - 0.5f, prefix, b);
    const std::vector<double> ea = halfCrossings(a), eb = halfCrossings(b);
    ASSERT_EQ(ea.size(), 2u);
    ASSERT_EQ(eb.size(), 2u);
    const double perModule = double(spanSamples) / 32.0;
    for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(ea[k], eb[k], 0.1 * perModule) << k;
    EXPECT_NEAR(ea[1] - ea[0], 4.0 * perModule, 0.1 * perModule);
}

TEST(SpanResample, LimitsThatGiveNoSpanResampleNothing) {
    const std::vector<float> s(100, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<double> prefix;
    std::vector<float> out{1.0f};
    for (auto [l, r] : {std::pair{10.0f, 10.0f}, {20.0f, 10.0f}, {nan, 50.0f}, {10.0f, inf}, {-inf, 10.0f}}) {
        EXPECT_EQ(resampleSpan(s.data(), s.size(), l, r, prefix, out).step, 0.0f) << l << " " << r;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_EQ(resampleSpan(nullptr, 0, 10.0f, 50.0f, prefix, out).step, 0.0f);
}

} // namespace
