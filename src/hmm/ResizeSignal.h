#pragma once

#include "hmm/HMMBarcodeParameters.h"
#include "image/KiroImage.h"
#include "image/KiroImageView.h"

#include <utility>

// Resamples a one-row signal to four samples per source sample into out (an
// owned one-row image, reallocated only when its width changes): linearly by
// default, with Lanczos-3 for resize_method 3. Returns the limits left and
// right in samples of out.
std::pair<float, float> resize_1d_signal(const HMMBarcodeParameters& params,
                                         const KiroImageView<float>& signal, float left, float right,
                                         KiroImage<float>& out);
