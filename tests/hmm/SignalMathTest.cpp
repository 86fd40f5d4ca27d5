/*
 * Checks the numeric helpers of the HMM side with small inputs whose results can be worked out by
 * hand. The resampling tests share one wrapper, which presents a vector as a one-row view and
 * copies the result out; the caller owns the output image, so its buffer can carry over between
 * calls. The prior tests take most expected values from log_gamma_pdf itself, so an error there
 * would shift both sides, and only the density's own test pins absolute values.
 */
#include "hmm/HMMBarcodeParameters.h"
#include "hmm/LogFitPrior.h"
#include "hmm/LogGammaPdf.h"
#include "hmm/ResizeSignal.h"
#include "hmm/SubpixelRefineParabola.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<float> resize(const HMMBarcodeParameters& params, std::vector<float> in, KiroImage<float>& out) {
    const KiroImageView<float> view(uint32_t(in.size()), 1, uint32_t(in.size()), in.data());
    resize_1d_signal(params, view, 0.0f, 0.0f, out);
    return std::vector<float>(out.data, out.data + out.width);
}

TEST(ResizeSignal, LinearRepeatsTheLastSample) {
    const HMMBarcodeParameters params(1);
    KiroImage<float> out;
    // Output i stands for input position i / 4: outputs 0 to 3 climb from 0 towards 4, and outputs
    // 4 to 7 have no right neighbour and hold 4.
    EXPECT_EQ(resize(params, {0.0f, 4.0f}, out), (std::vector<float>{0, 1, 2, 3, 4, 4, 4, 4}));
    EXPECT_EQ(resize(params, {7.0f}, out), (std::vector<float>{7, 7, 7, 7}));
    EXPECT_EQ(out.height, 1u);
}

TEST(ResizeSignal, ScalesTheLimitsAndReusesTheBuffer) {
    HMMBarcodeParameters params(1);
    std::vector<float> in(300, 100.0f);
    const KiroImageView<float> view(300, 1, 300, in.data());
    KiroImage<float> out;
    const auto limits = resize_1d_signal(params, view, 10.5f, 200.25f, out);
    EXPECT_EQ(limits.first, 42.0f);
    EXPECT_EQ(limits.second, 801.0f);
    // The next call needs the same 1200 samples, so the pointer must not change.
    const float* buffer = out.data;
    resize_1d_signal(params, view, 0.0f, 0.0f, out);
    EXPECT_EQ(out.data, buffer);

    // Methods other than 1 and 3 resample linearly too.
    params.resize_method = 7;
    EXPECT_EQ(resize(params, {0.0f, 4.0f}, out), (std::vector<float>{0, 1, 2, 3, 4, 4, 4, 4}));
}

TEST(ResizeSignal, LanczosKeepsAConstantSignal) {
    HMMBarcodeParameters params(1);
    params.resize_method = 3;
    KiroImage<float> out;
    const std::vector<float> r = resize(params, std::vector<float>(5, 80.0f), out);
    ASSERT_EQ(r.size(), 20u);
    for (float v : r) EXPECT_NEAR(v, 80.0f, 1e-3f);
}

TEST(LogGammaPdf, OutsideTheSupportAndAtTheMode) {
    EXPECT_EQ(log_gamma_pdf(0.0f, 11.0f, 0.1f), -100000.0f);
    EXPECT_EQ(log_gamma_pdf(-3.0f, 11.0f, 0.1f), -100000.0f);
    EXPECT_EQ(log_gamma_pdf(std::nanf(""), 11.0f, 0.1f), -100000.0f);
    // Shape 1/scale + 1 puts the mode at 1.
    const float atMode = log_gamma_pdf(1.0f, 11.0f, 0.1f);
    // The terms are -1 / 0.1 - 11 * log(0.1) = -10 + 25.328 = 15.328, on top of 100000. Floats of
    // this size are 0.0078 apart, so the tolerance is about one step.
    EXPECT_NEAR(atMode, 100015.328f, 0.01f);
    EXPECT_LT(log_gamma_pdf(0.9f, 11.0f, 0.1f), atMode);
    EXPECT_LT(log_gamma_pdf(1.1f, 11.0f, 0.1f), atMode);
}

TEST(LogFitPrior, DefaultsAndDisabledModels) {
    HMMBarcodeParameters params(1);
    // The gamma term at gain 1 (100015.328) plus a normal term of sigma 20 at offset 0 (-0.919 -
    // 2.996 = -3.915).
    EXPECT_NEAR(compute_log_fit_prior(params, 1.0f, 0.0f), 100011.41f, 0.02f);
    // A gain at or below mode - 1 is practically impossible.
    EXPECT_LT(compute_log_fit_prior(params, 0.0f, 0.0f), -99000.0f);
    params.gain_prior_model = 0;
    params.offset_prior_model = 0;
    EXPECT_EQ(compute_log_fit_prior(params, 1.7f, 33.0f), 0.0f);
    // Each model alone, to the last bit of its formula.
    params.gain_prior_model = 2;
    EXPECT_EQ(compute_log_fit_prior(params, 1.3f, 5.0f),
              log_gamma_pdf(1.3f - 1.0f + 1.0f, 1.0f / 0.1f + 1.0f, 0.1f));
    params.gain_prior_model = 0;
    params.offset_prior_model = 1;
    const float z = 7.0f / 20.0f;
    EXPECT_EQ(compute_log_fit_prior(params, 1.0f, 7.0f), -0.5f * (z * z + 1.837877f) - std::log(20.0f));
    params.offset_prior_model = 2;
    // This model evaluates offset - 1, so 0.5 becomes -0.5, outside the support, and 3.5 becomes
    // 2.5.
    EXPECT_EQ(compute_log_fit_prior(params, 1.0f, 0.5f), log_gamma_pdf(-0.5f, 1.0f / 20.0f + 1.0f, 20.0f));
    EXPECT_EQ(compute_log_fit_prior(params, 1.0f, 3.5f), log_gamma_pdf(2.5f, 1.0f / 20.0f + 1.0f, 20.0f));
}

TEST(SubpixelRefineParabola, VertexAndFlatSamples) {
    auto r = subpixel_refine_parabola(1.0f, 2.0f, 1.0f);
    EXPECT_EQ(r.first, 0.0f);
    EXPECT_EQ(r.second, 2.0f);
    r = subpixel_refine_parabola(0.0f, 2.0f, 1.0f);
    // Offset 0.5 * (0 - 1) / (0 - 4 + 1) = 1/6; the height is 2 + 0.25 * 1/6.
    EXPECT_NEAR(r.first, 0.16667f, 1e-4f);
    EXPECT_NEAR(r.second, 2.04167f, 1e-4f);
    // Collinear samples have no vertex: offset 0, never not-a-number.
    for (float step : {0.0f, 1.0f, -3.0f}) {
        r = subpixel_refine_parabola(5.0f - step, 5.0f, 5.0f + step);
        EXPECT_EQ(r.first, 0.0f);
        EXPECT_EQ(r.second, 5.0f);
    }
}

} // namespace
