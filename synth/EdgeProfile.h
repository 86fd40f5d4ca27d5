#pragma once
// Dark coverage along a line: a set of dark intervals, blurred by a Gaussian
// point-spread function (or a weighted sum of Gaussians, such as a defocus
// disk) and averaged over sample cells (pixels).
//
// A Gaussian-blurred step edge at e is Phi((x - e) / sigma); its integral is
// sigma * G((x - e) / sigma) with G(t) = t Phi(t) + phi(t). The mean coverage
// of a cell [x, x + w) is therefore a sum over the edges of differences of that
// integral, which is exact for any cell width, edge position and blur; a cell
// sees only the edges within a few sigma of it, the others add 0 or 1.
//
// A line-spread function that is a weighted sum of Gaussians at offsets is a
// sum of such Gaussian coverages, each shifted by its offset, so it is as
// exact for every part; a defocus disk is approximated by such a sum.

#include <vector>

namespace synth {

// Defocus: the point-spread function of an out-of-focus lens is taken as a
// uniform disk of radius r = defocusRadiusPerSigma * s convolved with a
// Gaussian of sigma defocusGaussPerSigma * s, where s is its sigma
// equivalent: the sigma of the Gaussian edge that fits the defocused edge
// best in least squares (Phi(x / sigma) against the continuous edge, summed
// over the whole line, the edge's centre and levels fixed). Across straight
// edges the disk acts through its line-spread function,
// (2 / (pi r^2)) sqrt(r^2 - x^2) for |x| < r.
constexpr double defocusGaussPerSigma = 0.3;
// Computed once numerically for defocusGaussPerSigma = 0.3 (bisection on r
// of a golden-section least-squares fit on a 0.004 grid over +-8 s): the
// fitted sigma is s to 1e-6. The point-spread function's standard deviation,
// sqrt(r^2 / 4 + (0.3 s)^2), is then 0.936 s: the defocused edge is a
// steadier ramp than a Gaussian edge, without long tails, and the best
// fitting Gaussian edge is a little wider than the function's moments say.
constexpr double defocusRadiusPerSigma = 1.7741568;

// A line-spread function as a weighted sum of Gaussians: part k is a
// Gaussian of standard deviation sigma centred at offset, carrying `weight`
// of the total (the weights add up to 1).
struct LineSpread {
    struct Part {
        double offset = 0.0;
        double weight = 1.0;
        double sigma = 0.0;
    };
    std::vector<Part> parts;
    // The disk radius, in the unit of the offsets, of a defocus; 0 for a
    // Gaussian.
    double radius = 0.0;

    // One Gaussian (sigma 0 = sharp).
    static LineSpread gaussian(double sigma);
    // Defocus of sigma equivalent `sigma` (see defocusRadiusPerSigma): the
    // disk's line-spread function cut into slices no wider than half the
    // small Gaussian's sigma, each slice a Gaussian at its centroid carrying
    // its share of the disk, of sigma sqrt(g^2 + v) where g is the small
    // Gaussian's sigma and v the slice's own variance, so that every slice,
    // and the whole sum, keeps the mean and variance of the disk convolved
    // with the Gaussian. `extraSigma` is a further Gaussian blur convolved in
    // (its variance adds to g^2). sigma 0 gives gaussian(extraSigma).
    static LineSpread defocus(double sigma, double extraSigma = 0.0);
};

// A line-spread function tabulated for fast sampling of frames: the ramp
// integral of its blurred unit step (see blurredRampIntegral) at steps of a
// 32nd of its smallest sigma, the sum of its parts' closed forms there, with
// cubic Hermite interpolation between them. Its coverage of unit cells is
// within 2e-9 of the sum's for the defocus functions above up to a sigma of
// 30 cells (the error grows with the sigma), and within 2e-7 with a blur of
// three times the defocus convolved in.
class TabulatedSpread {
public:
    explicit TabulatedSpread(const LineSpread& spread);

    // The integral up to u of the blurred unit step placed at 0.
    double rampIntegral(double u) const;
    // Beyond this distance an edge is a plain step.
    double reach() const { return reach_; }

private:
    static constexpr double tableStepsPerSigma = 32.0;
    struct Sample {
        double g;   // ramp integral
        double cdf; // blurred step, its derivative
    };
    std::vector<Sample> table_;
    double lo_ = 0.0, step_ = 1.0, reach_ = 0.0, mean_ = 0.0;
};

class EdgeProfile {
public:
    // Adds the dark interval [start, end); empty or reversed intervals add
    // nothing. Intervals should not overlap (coverage is clipped to [0, 1]).
    void addDark(double start, double end);

    // Mean coverage, in [0, 1], of the cells [x0 + i * step, x0 + i * step +
    // cellWidth) for i = 0 .. out.size() - 1, under a Gaussian blur of
    // standard deviation sigma (same unit as the positions; 0 = sharp).
    // step and cellWidth must be positive.
    void sample(double x0, double step, double cellWidth, double sigma, std::vector<double>& out) const;
    // The same under a line-spread function of several Gaussians; one
    // Gaussian at offset 0 gives exactly the result of the call above.
    void sample(double x0, double step, double cellWidth, const LineSpread& spread,
                std::vector<double>& out) const;
    // The same, faster, with the function tabulated.
    void sample(double x0, double step, double cellWidth, const TabulatedSpread& spread,
                std::vector<double>& out) const;

    // Mean coverage of the single cell [x, x + width).
    double coverage(double x, double width, double sigma) const;
    double coverage(double x, double width, const LineSpread& spread) const;

private:
    struct Edge {
        double pos;
        int sign; // +1 dark begins, -1 dark ends
    };
    void addEdge(double pos, int sign);

    std::vector<Edge> edges_; // ascending by position
};

// sigma * G(u / sigma): the integral of a blurred unit step placed at 0, up
// to u; max(u, 0) for sigma = 0.
double blurredRampIntegral(double u, double sigma);

} // namespace synth
