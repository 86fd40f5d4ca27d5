#include "synth/EdgeProfile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth {
namespace {

// G(t) = t Phi(t) + phi(t) and its derivative G'(t) = Phi(t), tabulated on
// [-kRange, kRange]; beyond it G is 0 on the left and t on the right to double
// precision. Cubic Hermite interpolation on this grid is within 3e-13 of G:
// the bound is h^4 / 384 times the largest fourth derivative of G, which is
// phi''(0) = -0.4 in magnitude, with h = 1 / kStepsPerUnit.
constexpr double kRange = 8.0;
constexpr int kStepsPerUnit = 256;
constexpr int kTableSize = static_cast<int>(2 * kRange * kStepsPerUnit) + 1;

struct RampSample {
    double g;   // G(t)
    double cdf; // Phi(t)
};

const std::array<RampSample, kTableSize>& rampTable() {
    static const std::array<RampSample, kTableSize> table = [] {
        std::array<RampSample, kTableSize> t{};
        const double invSqrt2 = 1.0 / std::sqrt(2.0);
        const double invSqrt2Pi = 0.3989422804014327;
        for (int i = 0; i < kTableSize; ++i) {
            double x = -kRange + static_cast<double>(i) / kStepsPerUnit;
            double cdf = 0.5 * std::erfc(-x * invSqrt2);
            double pdf = invSqrt2Pi * std::exp(-0.5 * x * x);
            t[i] = {x * cdf + pdf, cdf};
        }
        return t;
    }();
    return table;
}

// Below this blur the edges are taken as sharp steps.
constexpr double kSharpSigma = 1e-6;

} // namespace

double blurredRampIntegral(double u, double sigma) {
    if (sigma <= kSharpSigma) return u > 0.0 ? u : 0.0;
    double t = u / sigma;
    if (t <= -kRange) return 0.0;
    if (t >= kRange) return u;
    double p = (t + kRange) * kStepsPerUnit;
    int i = std::min(static_cast<int>(p), kTableSize - 2);
    double f = p - i;
    const RampSample& a = rampTable()[i];
    const RampSample& b = rampTable()[i + 1];
    // Hermite basis on [0, 1]; the slopes are scaled by the grid step.
    constexpr double h = 1.0 / kStepsPerUnit;
    double f2 = f * f, f3 = f2 * f;
    double g = (2 * f3 - 3 * f2 + 1) * a.g + (f3 - 2 * f2 + f) * h * a.cdf + (3 * f2 - 2 * f3) * b.g +
               (f3 - f2) * h * b.cdf;
    return sigma * g;
}

void EdgeProfile::addEdge(double pos, int sign) {
    auto at = std::upper_bound(edges_.begin(), edges_.end(), pos,
                               [](double p, const Edge& e) { return p < e.pos; });
    edges_.insert(at, Edge{pos, sign});
}

void EdgeProfile::addDark(double start, double end) {
    if (!(end > start)) return;
    addEdge(start, +1);
    addEdge(end, -1);
}

void EdgeProfile::sample(double x0, double step, double cellWidth, double sigma,
                         std::vector<double>& out) const {
    // An edge further than `reach` from the cell is a plain step there.
    const double reach = (sigma > kSharpSigma ? kRange * sigma : 0.0) + 1e-9;
    if (!(step > 0.0) || !(cellWidth > 0.0)) {
        std::fill(out.begin(), out.end(), 0.0);
        return;
    }
    const size_t n = edges_.size();
    size_t lo = 0;  // first edge not fully to the left of the current cell
    size_t hi = 0;  // first edge fully to the right of it
    int passed = 0; // sum of the signs of the edges before lo
    for (size_t i = 0; i < out.size(); ++i) {
        double x = x0 + static_cast<double>(i) * step;
        double xe = x + cellWidth;
        while (lo < n && edges_[lo].pos < x - reach) passed += edges_[lo++].sign;
        if (hi < lo) hi = lo;
        while (hi < n && edges_[hi].pos <= xe + reach) ++hi;
        double sum = 0.0;
        for (size_t k = lo; k < hi; ++k) {
            double e = edges_[k].pos;
            sum += edges_[k].sign * (blurredRampIntegral(xe - e, sigma) - blurredRampIntegral(x - e, sigma));
        }
        double c = passed + sum / cellWidth;
        out[i] = std::clamp(c, 0.0, 1.0);
    }
}

double EdgeProfile::coverage(double x, double width, double sigma) const {
    std::vector<double> one(1);
    sample(x, width, width, sigma, one);
    return one[0];
}

} // namespace synth
