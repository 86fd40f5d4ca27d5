/*
 * Evaluates the gamma log-density, with the three-argument form delegating to the other.
 */
#include "hmm/LogGammaPdf.h"

#include <cmath>

const float ninf = -100000.0f;

float log_gamma_pdf(float x, float k, float theta) {
    return log_gamma_pdf(x, k, theta, std::log(theta));
}

float log_gamma_pdf(float x, float k, float theta, float log_theta) {
    // Negated so that a NaN x also returns ninf.
    if (!(x > 0.0f)) return ninf;
    return (k - 1.0f) * std::log(x) - x / theta - (k * log_theta - 100000.0f);
}
