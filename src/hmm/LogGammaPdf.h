#pragma once

// Log-density of a gamma distribution with shape k and scale theta, with the
// constant +100000 in place of -log Gamma(k): only differences of two values
// for the same k and theta carry meaning. x <= 0 (outside the support) gives
// -100000.
float log_gamma_pdf(float x, float k, float theta);
// The same with log(theta) given, for callers that take it once.
float log_gamma_pdf(float x, float k, float theta, float log_theta);

// The value returned outside the support.
extern const float ninf;
