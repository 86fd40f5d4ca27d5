#pragma once

#include "hmm/HMMBarcodeParameters.h"

#include <cstdint>

// Log prior of a template fit with gain a and brightness change d (the change
// of the window's mean that the fitted mapping makes), from the gain and
// offset prior fields of the parameters: a gamma prior on the gain peaking at
// gain_prior_mode, and a normal or gamma prior on the brightness change.
float compute_log_fit_prior(const HMMBarcodeParameters& params, float a, float d);

// The prior's terms that depend on the parameters alone, worked out once for
// the many fits of a position: compute_log_fit_prior(FitPriorTerms(params),
// a, d) is compute_log_fit_prior(params, a, d) to the last bit.
struct FitPriorTerms {
    FitPriorTerms() = default;
    explicit FitPriorTerms(const HMMBarcodeParameters& params);

    int32_t gain_model = 0;
    float gain_mode = 0, gain_scale = 1, gain_shape = 1, gain_log_scale = 0;
    int32_t offset_model = 0;
    float offset_mean = 0, offset_sigma = 1, offset_shape = 1, offset_log_sigma = 0;
};

float compute_log_fit_prior(const FitPriorTerms& terms, float a, float d);
