#include "synth/EdgeProfile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace synth {
namespace {

// G(t) = t Phi(t) + phi(t) and its derivative G'(t) = Phi(t), tabulated on
// [-range, range]; beyond it G is 0 on the left and t on the right to double
// precision. Cubic Hermite interpolation on this grid is within 3e-13 of G:
// the bound is h^4 / 384 times the largest fourth derivative of G, which is
// phi''(0) = -0.4 in magnitude, with h = 1 / stepsPerUnit.
constexpr double range = 8.0;
constexpr int stepsPerUnit = 256;
constexpr int tableSize = static_cast<int>(2 * range * stepsPerUnit) + 1;

struct RampSample {
    double g;   // G(t)
    double cdf; // Phi(t)
};

const std::array<RampSample, tableSize>& rampTable() {
    static const std::array<RampSample, tableSize> table = [] {
        std::array<RampSample, tableSize> t{};
        const double invSqrt2 = 1.0 / std::sqrt(2.0);
        const double invSqrt2Pi = 0.3989422804014327;
        for (int i = 0; i < tableSize; ++i) {
            double x = -range + static_cast<double>(i) / stepsPerUnit;
            double cdf = 0.5 * std::erfc(-x * invSqrt2);
            double pdf = invSqrt2Pi * std::exp(-0.5 * x * x);
            t[i] = {x * cdf + pdf, cdf};
        }
        return t;
    }();
    return table;
}

// Below this blur the edges are taken as sharp steps.
constexpr double sharpSigma = 1e-6;

constexpr double pi = 3.14159265358979323846;

// Moments of the line-spread function of the unit disk, p(u) = (2 / pi)
// sqrt(1 - u^2) on [-1, 1], integrated from -1 to u: its mass, and its first
// and second moments (all in closed form).
struct DiskMoments {
    double mass, first, second;
};
DiskMoments diskMomentsTo(double u) {
    u = std::clamp(u, -1.0, 1.0);
    const double root = std::sqrt(std::max(0.0, 1.0 - u * u));
    const double arc = std::asin(u);
    DiskMoments m;
    m.mass = 0.5 + (u * root + arc) / pi;
    m.first = -(2.0 / (3.0 * pi)) * root * root * root;
    m.second = (u * (2.0 * u * u - 1.0) * root + arc + 0.5 * pi) / (4.0 * pi);
    return m;
}

} // namespace

LineSpread LineSpread::gaussian(double sigma) {
    LineSpread s;
    s.parts.push_back({0.0, 1.0, sigma});
    return s;
}

LineSpread LineSpread::defocus(double sigma, double extraSigma) {
    if (!(sigma > 0.0)) return gaussian(extraSigma);
    const double r = defocusRadiusPerSigma * sigma;
    const double g = defocusGaussPerSigma * sigma;
    const double smallVariance = g * g + extraSigma * extraSigma;
    // Slices of the unit disk no wider than half the small sigma (in units of
    // r): 24 for the defocus alone.
    const double maxSlice = 0.5 * std::sqrt(smallVariance) / r;
    const int n = std::max(1, static_cast<int>(std::ceil(2.0 / maxSlice - 1e-9)));
    LineSpread s;
    s.radius = r;
    s.parts.reserve(static_cast<size_t>(n));
    DiskMoments lo = diskMomentsTo(-1.0);
    double total = 0.0;
    for (int k = 0; k < n; ++k) {
        const double b = k + 1 == n ? 1.0 : -1.0 + 2.0 * (k + 1) / n;
        const DiskMoments hi = diskMomentsTo(b);
        const double w = hi.mass - lo.mass;
        const double mean = (hi.first - lo.first) / w;
        const double variance = std::max(0.0, (hi.second - lo.second) / w - mean * mean);
        s.parts.push_back({mean * r, w, std::sqrt(smallVariance + variance * r * r)});
        total += w;
        lo = hi;
    }
    for (auto& p : s.parts) p.weight /= total;
    return s;
}

TabulatedSpread::TabulatedSpread(const LineSpread& spread) {
    // Where every part's ramp integral is 0 to the left and u - offset to the
    // right (as far as blurredRampIntegral tells).
    double reach = 0.0, smallest = 0.0;
    for (const auto& p : spread.parts) {
        reach = std::max(reach, std::abs(p.offset) + range * p.sigma);
        smallest = p.sigma > sharpSigma && (smallest == 0.0 || p.sigma < smallest) ? p.sigma : smallest;
        mean_ += p.weight * p.offset;
    }
    const int steps =
        smallest > 0.0 ? static_cast<int>(std::ceil(2.0 * reach / (smallest / tableStepsPerSigma))) : 1;
    step_ = 2.0 * reach / steps;
    reach_ = reach + 1e-9;
    lo_ = -reach;
    table_.resize(static_cast<size_t>(steps) + 1);
    const double invSqrt2 = 1.0 / std::sqrt(2.0);
    for (int i = 0; i <= steps; ++i) {
        const double u = lo_ + i * step_;
        double g = 0.0, cdf = 0.0;
        for (const auto& p : spread.parts) {
            g += p.weight * blurredRampIntegral(u - p.offset, p.sigma);
            cdf += p.weight * (p.sigma > sharpSigma ? 0.5 * std::erfc(-(u - p.offset) / p.sigma * invSqrt2)
                                                     : (u > p.offset ? 1.0 : 0.0));
        }
        table_[static_cast<size_t>(i)] = {g, cdf};
    }
}

double TabulatedSpread::rampIntegral(double u) const {
    const double p = (u - lo_) / step_;
    if (p <= 0.0) return 0.0;
    const int last = static_cast<int>(table_.size()) - 1;
    if (p >= last) return u - mean_;
    const int i = std::min(static_cast<int>(p), last - 1);
    const double f = p - i;
    const Sample& a = table_[static_cast<size_t>(i)];
    const Sample& b = table_[static_cast<size_t>(i) + 1];
    const double f2 = f * f, f3 = f2 * f;
    return (2 * f3 - 3 * f2 + 1) * a.g + (f3 - 2 * f2 + f) * step_ * a.cdf + (3 * f2 - 2 * f3) * b.g +
           (f3 - f2) * step_ * b.cdf;
}

double blurredRampIntegral(double u, double sigma) {
    if (sigma <= sharpSigma) return u > 0.0 ? u : 0.0;
    double t = u / sigma;
    if (t <= -range) return 0.0;
    if (t >= range) return u;
    double p = (t + range) * stepsPerUnit;
    int i = std::min(static_cast<int>(p), tableSize - 2);
    double f = p - i;
    const RampSample& a = rampTable()[i];
    const RampSample& b = rampTable()[i + 1];
    // Hermite basis on [0, 1]; the slopes are scaled by the grid step.
    constexpr double h = 1.0 / stepsPerUnit;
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

namespace {

// The mean coverage of the cells for any blur whose ramp integral is `ramp`
// (0 for u <= -reach, u - mean for u >= reach).
template <class Edges, class Ramp>
void sampleEdges(const Edges& edges, double x0, double step, double cellWidth, double reach, Ramp ramp,
                 std::vector<double>& out) {
    if (!(step > 0.0) || !(cellWidth > 0.0)) {
        std::fill(out.begin(), out.end(), 0.0);
        return;
    }
    const size_t n = edges.size();
    size_t lo = 0;  // first edge not fully to the left of the current cell
    size_t hi = 0;  // first edge fully to the right of it
    int passed = 0; // sum of the signs of the edges before lo
    for (size_t i = 0; i < out.size(); ++i) {
        double x = x0 + static_cast<double>(i) * step;
        double xe = x + cellWidth;
        while (lo < n && edges[lo].pos < x - reach) passed += edges[lo++].sign;
        if (hi < lo) hi = lo;
        while (hi < n && edges[hi].pos <= xe + reach) ++hi;
        double sum = 0.0;
        for (size_t k = lo; k < hi; ++k) {
            double e = edges[k].pos;
            sum += edges[k].sign * (ramp(xe - e) - ramp(x - e));
        }
        double c = passed + sum / cellWidth;
        out[i] = std::clamp(c, 0.0, 1.0);
    }
}

} // namespace

void EdgeProfile::sample(double x0, double step, double cellWidth, double sigma,
                         std::vector<double>& out) const {
    // An edge further than `reach` from the cell is a plain step there.
    const double reach = (sigma > sharpSigma ? range * sigma : 0.0) + 1e-9;
    sampleEdges(
        edges_, x0, step, cellWidth, reach, [sigma](double u) { return blurredRampIntegral(u, sigma); }, out);
}

void EdgeProfile::sample(double x0, double step, double cellWidth, const TabulatedSpread& spread,
                         std::vector<double>& out) const {
    sampleEdges(
        edges_, x0, step, cellWidth, spread.reach(), [&spread](double u) { return spread.rampIntegral(u); },
        out);
}

void EdgeProfile::sample(double x0, double step, double cellWidth, const LineSpread& spread,
                         std::vector<double>& out) const {
    if (spread.parts.empty()) {
        sample(x0, step, cellWidth, 0.0, out);
        return;
    }
    const LineSpread::Part& first = spread.parts.front();
    if (spread.parts.size() == 1 && first.offset == 0.0 && first.weight == 1.0) {
        sample(x0, step, cellWidth, first.sigma, out);
        return;
    }
    // Part k is the coverage under its Gaussian of the line shifted by its
    // offset.
    std::vector<double> part(out.size());
    std::fill(out.begin(), out.end(), 0.0);
    for (const LineSpread::Part& p : spread.parts) {
        sample(x0 - p.offset, step, cellWidth, p.sigma, part);
        for (size_t i = 0; i < out.size(); ++i) out[i] += p.weight * part[i];
    }
    for (double& v : out) v = std::clamp(v, 0.0, 1.0);
}

double EdgeProfile::coverage(double x, double width, const LineSpread& spread) const {
    std::vector<double> one(1);
    sample(x, width, width, spread, one);
    return one[0];
}

double EdgeProfile::coverage(double x, double width, double sigma) const {
    std::vector<double> one(1);
    sample(x, width, width, sigma, one);
    return one[0];
}

} // namespace synth
