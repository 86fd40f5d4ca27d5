/*
 * Resamples by differencing a running integral: each output is the integral between its cell's two
 * edges divided by the cell width. The cost per cell therefore does not grow with the pixels it
 * covers.
 */
#include "models/SpanResample.h"

#include <cmath>

namespace vexo {

namespace {

// The integral of the piecewise-linear signal from pixel 0 to x, with the end
// values held beyond both ends; prefix[i] is the integral up to sample i.
double integralTo(const float* s, std::size_t n, const std::vector<double>& prefix, double x) {
    if (x <= 0.0) return x * double(s[0]);
    const double last = double(n - 1);
    // This also catches all x above 0 when n is 1, so s[i + 1] below stays in range.
    if (x >= last) return prefix[n - 1] + (x - last) * double(s[n - 1]);
    const std::size_t i = std::size_t(x);
    const double f = x - double(i);
    const double a = s[i];
    const double b = s[i + 1];
    // For samples 2 and 4, x = 0.5 gives 0.5 * 2 + 0.5 * 0.25 * 2 = 1.25.
    return prefix[i] + f * a + 0.5 * f * f * (b - a);
}

} // namespace

SpanResample resampleSpan(const float* s, std::size_t n, float left, float right, std::vector<double>& prefix,
                          std::vector<float>& out) {
    out.clear();
    const float span = right - left;
    // An infinite or NaN right limit shows up in span, so it needs no test of its own.
    if (n == 0 || s == nullptr || !std::isfinite(left) || !std::isfinite(span) || !(span > 0.0f)) return {};
    prefix.resize(n);
    prefix[0] = 0.0;
    for (std::size_t i = 1; i < n; ++i) prefix[i] = prefix[i - 1] + 0.5 * (double(s[i - 1]) + double(s[i]));

    // 0.15 of 380 gives a margin of 57, hence 494 samples with the limits at 57 and 437.
    const int margin = int(std::lround(spanMarginFraction * float(spanSamples)));
    const int count = spanSamples + 2 * margin;
    const double step = double(span) / spanSamples;
    const double start = double(left) - margin * step;
    out.resize(std::size_t(count));
    double below = integralTo(s, n, prefix, start);
    for (int j = 0; j < count; ++j) {
        const double above = integralTo(s, n, prefix, start + (j + 1) * step);
        out[std::size_t(j)] = float((above - below) / step);
        below = above;
    }
    return {float(margin), float(margin + spanSamples), float(step)};
}

} // namespace vexo
