#pragma once
// Learns one symbol template from training windows: the mean window, the
// precision (the inverse of the regularised covariance of the windows) that
// the fit weighs misfits with, and per sample the distribution of the signal
// value after the fit's gain and offset mapping, as the decoder scores it.

#include "models/SymbolTemplate.h"

#include "synth/Random.h"

#include <vector>

namespace train {

struct TemplateHeader {
    int id = 0;
    char symbol = 0;
    int encoding = 3;
    float blur = 0;
    int leftPadding = 0;
    int rightPadding = 0;
    // Fit sigmas the decoder gives templates of this kind (symbol set: the
    // gain regularised, guard set: both free).
    float gainSigma = 1000.0f;
    float offsetSigma = 1000.0f;
};

// windows: equally long, at least two. rng draws the brightness changes the
// distributions are learned under.
SymbolTemplate<float> learnTemplate(const TemplateHeader& header,
                                    const std::vector<std::vector<float>>& windows, synth::Random& rng);

// The symmetric positive definite matrix's inverse (row-major n x n), or
// nothing when it is not positive definite.
std::vector<double> invertSpd(std::vector<double> matrix, unsigned n);

} // namespace train
