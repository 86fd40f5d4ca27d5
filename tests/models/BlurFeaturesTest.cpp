#include "models/BlurDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

const BlurDetector detector;

TEST(BlurFeatures, ConstantSignalBetweenPeaksOf255) {
    std::vector<float> s(100, 255.0f);
    std::vector<float> features;
    ASSERT_TRUE(detector.compute_features(s, 10.25f, 89.5f, features));
    ASSERT_EQ(features.size(), 35u);
    EXPECT_EQ(s, std::vector<float>(100, 255.0f));
    for (int i = 30; i < 34; ++i) EXPECT_EQ(features[i], 0.0f) << i;
    EXPECT_EQ(features[34], 79.25f); // right - left, fractional limits kept
}

TEST(BlurFeatures, RampMapsBothPeaksTo255) {
    // Two equal maxima on each side: the first one on the left counts and the
    // last one on the right.
    std::vector<float> s(120, 50.0f);
    s[2] = s[7] = 200.0f;
    s[80] = s[95] = 100.0f;
    const std::vector<float> before = s;
    std::vector<float> features;
    ASSERT_TRUE(detector.compute_features(s, 20.0f, 70.0f, features));
    const float gainL = 255.0f / 200.0f;
    const float slope = (255.0f / 100.0f - gainL) / float(95 - 2);
    for (int i = 0; i < 120; ++i) EXPECT_EQ(s[i], before[i] * (gainL + float(i - 2) * slope)) << i;
    EXPECT_NEAR(s[2], 255.0f, 1e-3f);
    EXPECT_NEAR(s[95], 255.0f, 1e-3f);
    EXPECT_GT(std::fabs(s[7] - 255.0f), 1.0f);
    EXPECT_GT(std::fabs(s[80] - 255.0f), 1.0f);
}

TEST(BlurFeatures, DifferenceFeatures) {
    // Peaks of 255 at both ends leave the signal as it is. The first
    // difference is not used; the divisor is n - 1.
    std::vector<float> s = {255.0f, 0.0f, 100.0f, 50.0f, 255.0f};
    std::vector<float> features(35, 7.0f);
    ASSERT_TRUE(detector.compute_features(s, 0.5f, 3.5f, features));
    const float mean = 355.0f / 4.0f;
    const float variance = (100.0f * 100.0f + 50.0f * 50.0f + 205.0f * 205.0f) / 4.0f - mean * mean;
    EXPECT_EQ(features[30], 205.0f);
    EXPECT_EQ(features[31], mean);
    EXPECT_EQ(features[32], std::sqrt(variance));
    EXPECT_EQ(features[33], variance);
    EXPECT_EQ(features[34], 3.0f);
    // Too short for the autocorrelation: those entries are 0, not what the
    // vector held from an earlier frame.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(features[i], 0.0f) << i;
}

TEST(BlurFeatures, SignalsThatGiveNoFeatures) {
    const struct {
        const char* what;
        std::vector<float> signal;
        float left, right;
    } cases[] = {
        {"two samples", {255.0f, 255.0f}, 0.0f, 1.0f},
        {"no samples", {}, 0.0f, 0.0f},
        {"limits 0 and 0, one peak", {1.0f, 9.0f, 1.0f, 1.0f}, 5.0f, 0.0f},
        {"black left peak", {0.0f, 0.0f, 0.0f, 5.0f, 8.0f}, 1.0f, 3.0f},
        {"black right peak", {5.0f, 3.0f, 0.0f, 0.0f, 0.0f}, 1.0f, 3.0f},
    };
    for (const auto& c : cases) {
        std::vector<float> s = c.signal;
        std::vector<float> features(35, 7.0f);
        EXPECT_FALSE(detector.compute_features(s, c.left, c.right, features)) << c.what;
        EXPECT_EQ(s, c.signal) << c.what;
        EXPECT_EQ(features, std::vector<float>(35, 7.0f)) << c.what;
    }
}

// The symmetric normalised autocorrelation at lag k, each window's mean and
// sum of squares computed afresh in double precision.
double directAutocorrelation(const std::vector<float>& s, int L, int k) {
    const int n = int(s.size()), W = n - 2 * L;
    auto stats = [&](int from, double& mean, double& ss) {
        mean = 0;
        for (int j = 0; j < W; ++j) mean += s[from + j];
        mean /= W;
        ss = 0;
        for (int j = 0; j < W; ++j) ss += (s[from + j] - mean) * (s[from + j] - mean);
    };
    double m0, ss0, mF, ssF, mB, ssB;
    stats(L, m0, ss0);
    stats(L + k, mF, ssF);
    stats(L - k, mB, ssB);
    double cF = 0, cB = 0;
    for (int j = 0; j < W; ++j) {
        cF += (s[L + j] - m0) * (s[L + j + k] - mF);
        cB += (s[L + j] - m0) * (s[L + j - k] - mB);
    }
    return 0.5 * (cF / std::sqrt(ss0 * ssF) + cB / std::sqrt(ss0 * ssB));
}

TEST(BlurFeatures, AutocorrelationMatchesDirectComputation) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 20.0f);
    for (int n : {100, 300, 640}) {
        std::vector<float> s(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) s[i] = 128.0f + 80.0f * std::sin(0.31f * float(i)) + noise(rng);
        std::vector<float> features;
        detector.compute_autocorrelation(s, features, 30);
        ASSERT_EQ(features.size(), 30u);
        for (int k = 1; k <= 30; ++k)
            EXPECT_NEAR(features[k - 1], directAutocorrelation(s, 30, k), 2e-6) << "n " << n << " lag " << k;
    }
    // A signal shorter than 2 × lags + 1 writes nothing.
    std::vector<float> shortSignal(60, 1.0f), features(35, 7.0f);
    detector.compute_autocorrelation(shortSignal, features, 30);
    EXPECT_EQ(features, std::vector<float>(35, 7.0f));
}

} // namespace
