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

const std::array<double, kCdfSize>& cdfTable() {
    static const std::array<double, kCdfSize> table = [] {
        std::array<double, kCdfSize> t{};
        for (int i = 0; i < kCdfSize; ++i) {
            const double z = double(i) / kCdfSteps - kCdfReach;
            t[std::size_t(i)] = 0.5 * std::erfc(-z / std::sqrt(2.0));
        }
        return t;
    }();
    return table;
}

} // namespace

double normalCdf(double z) {
    const double x = (z + kCdfReach) * kCdfSteps;
    if (!(x > 0.0)) return 0.0;
    const std::size_t i = std::size_t(x);
    const std::array<double, kCdfSize>& t = cdfTable();
    if (i + 1 >= t.size()) return 1.0;
    const double f = x - double(i);
    return t[i] + f * (t[i + 1] - t[i]);
}

namespace {

// The share of a uniform disk of radius r (seen along a line) left of x.
double diskCdf(double x, double r) {
    if (x <= -r) return x < 0.0 || r > 0.0 ? 0.0 : 0.5;
    if (x >= r) return x > 0.0 || r > 0.0 ? 1.0 : 0.5;
    const double c = x / r;
    return 0.5 + (c * std::sqrt(1.0 - c * c) + std::asin(c)) / kPi;
}

// How diskCdf(x, r) changes with r.
double diskCdfByRadius(double x, double r) {
    if (!(r > 0.0) || x <= -r || x >= r) return 0.0;
    const double c = x / r;
    return -2.0 / kPi * c * std::sqrt(1.0 - c * c) / r;
}

double normalDensity(double z) {
    return std::exp(-0.5 * z * z) / std::sqrt(2.0 * kPi);
}

} // namespace

EdgeResponse::EdgeResponse(double sigma, double radius)
    : requestedSigma_(sigma), requestedRadius_(radius),
      sigma_(std::isfinite(sigma) ? std::clamp(sigma, 0.25, 6.0) : 1.0),
      radius_(std::isfinite(radius) ? std::clamp(radius, 0.0, 6.0) : 0.0) {
    // The Gaussian's mass in bins one table step wide, centred on the
    // steps, to kGaussReach sigmas; the disk's distribution at the steps;
    // the response is their discrete convolution, exact for the Gaussian
    // alone to the second order of the step.
    const double h = 1.0 / kSteps;
    bins_ = int(std::ceil(kGaussReach * sigma_ * kSteps));
    half_ = int(std::ceil(radius_ * kSteps)) + bins_;
    reach_ = double(half_) * h;
    std::vector<double> mass(std::size_t(2 * bins_ + 1));
    for (int j = -bins_; j <= bins_; ++j)
        mass[std::size_t(j + bins_)] = normalCdf((j + 0.5) * h / sigma_) - normalCdf((j - 0.5) * h / sigma_);
    convolve([&](int k) { return diskCdf(k * h, radius_); }, mass, table_);
}

void EdgeResponse::derive() const {
    if (!bySigma_.empty()) return;
    const double h = 1.0 / kSteps;
    std::vector<double> mass(std::size_t(2 * bins_ + 1)), massBySigma(mass.size());
    for (int j = -bins_; j <= bins_; ++j) {
        const double a = (j - 0.5) * h, b = (j + 0.5) * h;
        mass[std::size_t(j + bins_)] = normalCdf(b / sigma_) - normalCdf(a / sigma_);
        massBySigma[std::size_t(j + bins_)] =
            (a * normalDensity(a / sigma_) - b * normalDensity(b / sigma_)) / (sigma_ * sigma_);
    }
    convolve([&](int k) { return diskCdf(k * h, radius_); }, massBySigma, bySigma_);
    convolve([&](int k) { return diskCdfByRadius(k * h, radius_); }, mass, byRadius_);
}

template <typename Disk>
void EdgeResponse::convolve(const Disk& disk, const std::vector<double>& mass,
                            std::vector<double>& out) const {
    // The disk at every step the convolution reaches.
    const int diskHalf = half_ + bins_;
    std::vector<double> d(std::size_t(2 * diskHalf + 1));
    for (int k = -diskHalf; k <= diskHalf; ++k) d[std::size_t(k + diskHalf)] = disk(k);
    out.assign(std::size_t(2 * half_ + 1), 0.0);
    for (int i = -half_; i <= half_; ++i) {
        double f = 0.0;
        for (int j = -bins_; j <= bins_; ++j)
            f += d[std::size_t(i - j + diskHalf)] * mass[std::size_t(j + bins_)];
        out[std::size_t(i + half_)] = f;
    }
}

} // namespace vexo::verify
