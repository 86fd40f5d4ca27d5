#include "models/AffineFitSolver.h"
#include "models/SymbolTemplate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

uint32_t bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

// The template's fit, which takes B1 from its cached column sums, against the
// solver computing B1 from a column of ones, on random templates and signals;
// a precision changed between fits is seen by the next fit.
TEST(FitColumnSums, CachedSumsGiveTheComputedFitBitForBit) {
    std::mt19937 rng(13);
    std::uniform_real_distribution<float> u(-0.3f, 0.3f), level(0.0f, 255.0f);
    for (unsigned n : {1u, 2u, 7u, 24u}) {
        SymbolTemplate<float> t(0, '0', 0, 1.0f, n, 0, 0);
        AffineFitSolver shared(n), plain(n);
        t.set_solver(&shared);
        t.set_a_fit_sigma(0.5f);
        t.set_b_fit_sigma(40.0f);
        for (int round = 0; round < 6; ++round) {
            if (round % 2 == 0) {
                float* W = t.get_precision();
                for (unsigned i = 0; i < n; ++i)
                    for (unsigned j = 0; j < n; ++j) W[i * n + j] = i == j ? 1.0f + u(rng) : u(rng);
                for (unsigned i = 0; i < n; ++i) t.get_mean()[i] = level(rng);
            }
            std::vector<float> signal(n + 8);
            for (float& s : signal) s = level(rng);
            const KiroImageView<float> view(uint32_t(signal.size()), 1, uint32_t(signal.size()),
                                            signal.data());
            SymbolTemplate<float>::FitResult fit;
            t.fit_signal(view, 1.5f, float(n) + 2.25f, fit, true);
            EXPECT_EQ(shared.weight_column_sums, nullptr); // not left pointing at the template

            // The same system through the plain path.
            for (unsigned i = 0; i < n; ++i) {
                plain.signal_column()[i] = shared.signal_column()[i];
                plain.ones_column()[i] = 1.0f;
            }
            const float priorMean[2] = {1.0f, 0.0f};
            const float priorPrecision[4] = {1.0f / (0.5f * 0.5f), 0.0f, 0.0f, 1.0f / (40.0f * 40.0f)};
            plain.target = t.get_mean();
            plain.weights = static_cast<const SymbolTemplate<float>&>(t).get_precision();
            plain.prior_mean = priorMean;
            plain.prior_precision = priorPrecision;
            plain.solve(true);
            EXPECT_EQ(bits(fit.a), bits(plain.a)) << n << "/" << round;
            EXPECT_EQ(bits(fit.b), bits(plain.b)) << n << "/" << round;
            EXPECT_EQ(bits(fit.cost), bits(plain.cost)) << n << "/" << round;
            EXPECT_EQ(bits(shared.M11), bits(plain.M11));
            EXPECT_EQ(bits(shared.g1), bits(plain.g1));
        }
    }
}

} // namespace
