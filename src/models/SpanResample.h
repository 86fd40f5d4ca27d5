#pragma once
// The blur features of a frame in module units: the one-row signal between
// the barcode's first limits, with a margin on either side, resampled to a
// fixed number of samples. A symbol of any size in pixels then gives the same
// samples per module, so the features (autocorrelation lags, differences)
// measure the blur in module widths rather than in pixels.

#include <cstddef>
#include <vector>

namespace vexo {

// Samples the span between the limits gets, and the margin outside each
// limit as a fraction of the span (it holds the quiet zones the blur
// detector levels the brightness on).
inline constexpr int spanSamples = 380;
inline constexpr float spanMarginFraction = 0.15f;

struct SpanResample {
    float left = 0.0f;  // the first limit in resampled samples
    float right = 0.0f; // the second limit in resampled samples
    float step = 0.0f;  // pixels per resampled sample
};

// Resamples signal[0 .. n - 1] (sample i at pixel i, linear between samples,
// its end values beyond them) over [left - m, right + m], m =
// spanMarginFraction (right - left), into out: each output sample is the
// mean of the signal over its own cell, so a symbol larger than the grid is
// averaged, not aliased. prefix is scratch. Returns a zero step, out empty,
// when the limits are not finite, not in order or the signal is empty.
SpanResample resampleSpan(const float* signal, std::size_t n, float left, float right, std::vector<double>& prefix,
                          std::vector<float>& out);

} // namespace vexo
