/*
 * Scores a fit's gain and brightness change as the sum of two separate log terms, each picked by
 * its model code; a code without a branch adds 0. The overload taking parameters rebuilds the
 * terms on each call and then delegates.
 */
#include "hmm/LogFitPrior.h"

#include "hmm/LogGammaPdf.h"

#include <cmath>

// A shape of 1 / scale + 1 puts the gamma's peak, (shape - 1) * scale, at 1: scale 0.1 gives shape
// 11 and 10 * 0.1 = 1.
FitPriorTerms::FitPriorTerms(const HMMBarcodeParameters& params)
    : gain_model(params.gain_prior_model), gain_mode(params.gain_prior_mode),
      gain_scale(params.gain_prior_scale), gain_shape(1.0f / params.gain_prior_scale + 1.0f),
      gain_log_scale(std::log(params.gain_prior_scale)), offset_model(params.offset_prior_model),
      offset_mean(params.offset_prior_mean), offset_sigma(params.offset_prior_sigma),
      offset_shape(1.0f / params.offset_prior_sigma + 1.0f),
      offset_log_sigma(std::log(params.offset_prior_sigma)) {}

float compute_log_fit_prior(const FitPriorTerms& terms, float a, float d) {
    float gain = 0.0f;
    // The shift moves that peak from 1 to gain_mode; gains at or below gain_mode - 1 get ninf.
    if (terms.gain_model == 2)
        gain = log_gamma_pdf(a - terms.gain_mode + 1.0f, terms.gain_shape, terms.gain_scale,
                             terms.gain_log_scale);

    float offset = 0.0f;
    const float c = terms.offset_mean;
    const float sigma = terms.offset_sigma;
    if (terms.offset_model == 1) {
        const float z = (d - c) / sigma;
        offset = -0.5f * (z * z + 1.837877f) - terms.offset_log_sigma;
    } else if (terms.offset_model == 2) {
        offset = log_gamma_pdf(d + c - 1.0f, terms.offset_shape, sigma, terms.offset_log_sigma);
    }
    return gain + offset;
}

float compute_log_fit_prior(const HMMBarcodeParameters& params, float a, float d) {
    return compute_log_fit_prior(FitPriorTerms(params), a, d);
}
