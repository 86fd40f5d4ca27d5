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
    const int bins = int(std::ceil(kGaussReach * sigma_ * kSteps));
    const int half = int(std::ceil(radius_ * kSteps)) + bins;
    reach_ = double(half) * h;
    std::vector<double> mass(std::size_t(2 * bins + 1)), massBySigma(mass.size());
    for (int j = -bins; j <= bins; ++j) {
        const double a = (j - 0.5) * h, b = (j + 0.5) * h;
        mass[std::size_t(j + bins)] = normalCdf(b / sigma_) - normalCdf(a / sigma_);
        massBySigma[std::size_t(j + bins)] =
            (a * normalDensity(a / sigma_) - b * normalDensity(b / sigma_)) / (sigma_ * sigma_);
    }
    // The disk at every step the convolution reaches.
    const int diskHalf = half + bins;
    std::vector<double> disk(std::size_t(2 * diskHalf + 1)), diskByRadius(disk.size());
    for (int k = -diskHalf; k <= diskHalf; ++k) {
        disk[std::size_t(k + diskHalf)] = diskCdf(k * h, radius_);
        diskByRadius[std::size_t(k + diskHalf)] = diskCdfByRadius(k * h, radius_);
    }
    const std::size_t entries = std::size_t(2 * half + 1);
    table_.resize(entries);
    bySigma_.resize(entries);
    byRadius_.resize(entries);
    for (int i = -half; i <= half; ++i) {
        double f = 0.0, fs = 0.0, fr = 0.0;
        for (int j = -bins; j <= bins; ++j) {
            const std::size_t k = std::size_t(i - j + diskHalf), m = std::size_t(j + bins);
            f += disk[k] * mass[m];
            fs += disk[k] * massBySigma[m];
            fr += diskByRadius[k] * mass[m];
        }
        table_[std::size_t(i + half)] = f;
        bySigma_[std::size_t(i + half)] = fs;
        byRadius_[std::size_t(i + half)] = fr;
    }
}

} // namespace vexo::verify
