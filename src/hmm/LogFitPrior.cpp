#include "hmm/LogFitPrior.h"

#include "hmm/LogGammaPdf.h"

#include <cmath>

float compute_log_fit_prior(const HMMBarcodeParameters& params, float a, float d) {
    float gain = 0.0f;
    if (params.gain_prior_model == 2) {
        const float scale = params.gain_prior_scale;
        gain = log_gamma_pdf(a - params.gain_prior_mode + 1.0f, 1.0f / scale + 1.0f, scale);
    }

    float offset = 0.0f;
    const float c = params.offset_prior_mean;
    const float sigma = params.offset_prior_sigma;
    if (params.offset_prior_model == 1) {
        const float z = (d - c) / sigma;
        offset = -0.5f * (z * z + 1.837877f) - std::log(sigma);
    } else if (params.offset_prior_model == 2) {
        offset = log_gamma_pdf(d + c - 1.0f, 1.0f / sigma + 1.0f, sigma);
    }
    return gain + offset;
}
