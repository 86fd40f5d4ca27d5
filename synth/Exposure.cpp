#include "synth/Exposure.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

constexpr double pi = 3.14159265358979323846;

// The mean over each pixel column of the glare band, in grey levels.
std::vector<double> glareColumns(const RenderSettings& s) {
    std::vector<double> g(static_cast<size_t>(s.width), 0.0);
    const double sigma = s.glareWidth * s.width;
    // In the scene before any turn, where the finished frame has it at glareX.
    const double centre = (s.rotate180 ? 1.0 - s.glareX : s.glareX) * s.width;
    const double invSqrt2 = 1.0 / std::sqrt(2.0);
    auto cdf = [&](double x) { return 0.5 * std::erfc(-(x - centre) / sigma * invSqrt2); };
    const double area = sigma * std::sqrt(2.0 * pi); // of the unit-peak profile
    for (int i = 0; i < s.width; ++i) g[i] = s.glare * area * (cdf(i + 1.0) - cdf(i));
    return g;
}

} // namespace

double luminance(const Rgb& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

Rgb levelsFor(const Rgb& c, bool colour) {
    if (colour) return c;
    const double y = luminance(c);
    return {y, y, y};
}

Exposure::Exposure(const RenderSettings& s)
    : gradientX_(s.gradientX), gradientY_(s.gradientY), noise_(s.noise), width_(s.width), height_(s.height) {
    if (s.glare > 0.0) glare_ = glareColumns(s);
}

} // namespace synth
