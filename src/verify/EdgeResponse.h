#pragma once
// How much of a dark bar's edge a blurred sample sees: the share of the
// point-spread function's mass on one side of an offset from the edge, for a
// Gaussian convolved with a uniform defocus disk (seen along a line, the disk
// spreads light as a semicircle). Offsets and sizes are in module widths.

#include <cstddef>
#include <vector>

namespace vexo::verify {

// Table `t` of `n` entries read at fractional index `x`, linearly between
// entries: 0 before the first, `beyond` from the last on.
inline double interpolateTable(const double* t, std::size_t n, double x, double beyond) {
    if (!(x > 0.0)) return 0.0;
    const std::size_t i = std::size_t(x);
    if (i + 1 >= n) return beyond;
    const double f = x - double(i);
    return t[i] + f * (t[i + 1] - t[i]);
}

class EdgeResponse {
public:
    // Sigma at least 0.25 and radius at least 0 (clamped); both at most 6.
    EdgeResponse(double sigma, double radius);
    // The response of another blur, in this one's storage.
    void reset(double sigma, double radius);

    // The mass left of `d`: 0 far left, 1 far right.
    double operator()(double d) const { return at(table_, d, 1.0); }
    // The response's slope at `d` (the point-spread function's mass per
    // module there), as its interpolation has it.
    double slope(double d) const {
        const double x = (d + reach_) * kSteps;
        if (!(x > 0.0)) return 0.0;
        const std::size_t i = std::size_t(x);
        if (i + 1 >= table_.size()) return 0.0;
        return (table_[i + 1] - table_[i]) * kSteps;
    }
    // How the response at `d` changes with the Gaussian's sigma and with
    // the disk's radius.
    // Tabulated on first use (a fit's trial steps need the response alone).
    double bySigma(double d) const {
        derive();
        return at(bySigma_, d, 0.0);
    }
    double byRadius(double d) const {
        derive();
        return at(byRadius_, d, 0.0);
    }
    // Beyond this offset either way the response is 0 or 1 to 1e-5.
    double reach() const { return reach_; }
    double sigma() const { return sigma_; }
    // The arguments it was built from, before clamping.
    double requestedSigma() const { return requestedSigma_; }
    double requestedRadius() const { return requestedRadius_; }
    double radius() const { return radius_; }

    static constexpr double kSteps = 16.0; // table entries a module

private:
    void derive() const;
    double at(const std::vector<double>& t, double d, double beyond) const {
        return interpolateTable(t.data(), t.size(), (d + reach_) * kSteps, beyond);
    }

    double requestedSigma_ = 0.0, requestedRadius_ = 0.0;
    double sigma_ = 1.0, radius_ = 0.0, reach_ = 0.0;
    int half_ = 0;
    // The quadrature's offsets R s_k and weights over the disk.
    std::vector<double> nodes_, weights_;
    std::vector<double> table_;
    mutable std::vector<double> bySigma_, byRadius_;
};

// The standard normal distribution function, from a table (to 1e-6).
double normalCdf(double z);

} // namespace vexo::verify
