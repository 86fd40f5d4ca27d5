#pragma once

#include "hmm/HMMBarcodeParameters.h"

// Log prior of a template fit with gain a and brightness change d (the change
// of the window's mean that the fitted mapping makes), from the gain and
// offset prior fields of the parameters: a gamma prior on the gain peaking at
// gain_prior_mode, and a normal or gamma prior on the brightness change.
float compute_log_fit_prior(const HMMBarcodeParameters& params, float a, float d);
