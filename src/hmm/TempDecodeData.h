#pragma once

#include "hmm/HMMBarcodePreprocessor.h"
#include "image/KiroImage.h"
#include "image/KiroImageView.h"

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

// The per-frame state of the HMM path, handed from stage to stage (the
// preprocessing, the blur estimate, the per-type decoders). Its images keep
// their buffers from frame to frame and are reallocated only when a size
// changes.
template <typename T>
struct TempDecodeData {
    // How far the frame got: 3 signal and limits, 4 blur features, 5 blur
    // estimate, 9 a full HMM decode.
    int32_t stage = 0;
    int32_t frameWidth = 0;
    KiroImage<T> floatImage;
    // h1, h2 (half kernel widths), their sum B, and the padded width.
    std::array<uint32_t, 4> padSizes{};
    KiroImage<T> paddedSignal;
    // The unpadded part of paddedSignal: one row of frameWidth samples.
    KiroImageView<T> signal;
    HMMBarcodePreprocessor::preprocess_data_t preprocessData{};
    // Outer left limit, outer right limit, left and right quiet-zone levels.
    std::array<float, 4> limitEstimates{};
    float leftLimit = 0.0f;
    float rightLimit = 0.0f;
    // Where an EAN-13 decode takes the right limit instead of rightLimit:
    // the end of the symbol before an add-on; NaN when there is none.
    float addOnRightLimit = std::numeric_limits<float>::quiet_NaN();
    float refinedLeft = 0.0f;
    float refinedRight = 0.0f;
    std::vector<float> blurFeatures;
    // The signal resampled for the blur features, and scratch of that.
    std::vector<float> signalValues;
    std::vector<double> spanPrefix;
    // The signal in template units, as the guard fit of the last type that
    // passed the guard and width checks mapped it.
    KiroImage<T> normalisedSignal;
    KiroImage<T> resizedSignal;
    // The refined limits in samples of resizedSignal, and where the symbol's
    // middle was found there (NaN: on the straight grid between the limits).
    std::array<float, 2> resizeScale{};
    float middle = 0.0f;
    float blur = 0.0f;
    bool blurHint = false;
};
