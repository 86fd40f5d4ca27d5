#include "verify/EdgeResponse.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vexo::verify {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCdfReach = 8.0;
constexpr int kCdfSteps = 256; // entries a unit of z
constexpr int kCdfSize = int(2.0 * kCdfReach * kCdfSteps) + 1;
// The Gaussian's reach in sigmas: beyond it lies under 1e-5 of its mass.
constexpr double kGaussReach = 4.5;

// The standard normal distribution and density, every 1/kCdfSteps of z.
template <bool Density>
const std::array<double, kCdfSize>& normalTable() {
    static const std::array<double, kCdfSize> table = [] {
        std::array<double, kCdfSize> t{};
        for (int i = 0; i < kCdfSize; ++i) {
            const double z = double(i) / kCdfSteps - kCdfReach;
            t[std::size_t(i)] = Density ? std::exp(-0.5 * z * z) / std::sqrt(2.0 * kPi)
                                        : 0.5 * std::erfc(-z / std::sqrt(2.0));
        }
        return t;
    }();
    return table;
}

double interpolate(const std::array<double, kCdfSize>& t, double z, double beyond) {
    return interpolateTable(t.data(), t.size(), (z + kCdfReach) * kCdfSteps, beyond);
}

// The standard normal density, from a table (to 1e-6).
double normalDensity(double z) {
    return interpolate(normalTable<true>(), z, 0.0);
}

} // namespace

double normalCdf(double z) {
    return interpolate(normalTable<false>(), z, 1.0);
}

EdgeResponse::EdgeResponse(double sigma, double radius) {
    reset(sigma, radius);
}

void EdgeResponse::reset(double sigma, double radius) {
    requestedSigma_ = sigma, requestedRadius_ = radius;
    sigma_ = std::isfinite(sigma) ? std::clamp(sigma, 0.25, 6.0) : 1.0;
    radius_ = std::isfinite(radius) ? std::clamp(radius, 0.0, 6.0) : 0.0;
    bySigma_.clear();
    byRadius_.clear();
    half_ = int(std::ceil(radius_ * kSteps)) + int(std::ceil(kGaussReach * sigma_ * kSteps));
    reach_ = double(half_) / kSteps;
    // The disk seen along a line weighs offsets R s by the semicircle
    // sqrt(1 - s^2): Gauss-Chebyshev quadrature of the second kind integrates
    // the Gaussian's distribution against it with nodes cos(k pi / (n + 1)).
    // The nodes lie closer than a sigma apart, which keeps the sum within
    // 1e-5 of the integral.
    const int n = radius_ > 0.0 ? std::min(int(std::ceil(2.5 * radius_ / sigma_)) + 4, 96) : 1;
    nodes_.resize(std::size_t(n));
    weights_.resize(std::size_t(n));
    for (int k = 1; k <= n; ++k) {
        const double angle = k * kPi / (n + 1), s = std::sin(angle);
        nodes_[std::size_t(k - 1)] = radius_ * std::cos(angle);
        weights_[std::size_t(k - 1)] = 2.0 / (n + 1) * s * s;
    }
    if (n == 1) weights_[0] = 1.0;
    table_.resize(std::size_t(2 * half_ + 1));
    for (int i = -half_; i <= half_; ++i) {
        double f = 0.0;
        for (std::size_t k = 0; k < nodes_.size(); ++k)
            f += weights_[k] * normalCdf((i / kSteps - nodes_[k]) / sigma_);
        table_[std::size_t(i + half_)] = f;
    }
}

void EdgeResponse::derive() const {
    if (!bySigma_.empty()) return;
    // The same sum differentiated: each node's Gaussian distribution moves
    // with sigma by -z phi(z) / sigma, and with the radius by the node's
    // share of it, -s phi(z) / sigma.
    bySigma_.resize(table_.size());
    byRadius_.resize(table_.size());
    for (int i = -half_; i <= half_; ++i) {
        double bySigma = 0.0, byRadius = 0.0;
        for (std::size_t k = 0; k < nodes_.size(); ++k) {
            const double z = (i / kSteps - nodes_[k]) / sigma_, density = weights_[k] * normalDensity(z);
            bySigma -= z * density;
            if (radius_ > 0.0) byRadius -= nodes_[k] / radius_ * density;
        }
        bySigma_[std::size_t(i + half_)] = bySigma / sigma_;
        byRadius_[std::size_t(i + half_)] = byRadius / sigma_;
    }
}

} // namespace vexo::verify
