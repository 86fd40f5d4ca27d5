#pragma once
// Dark coverage along a line: a set of dark intervals, blurred by a Gaussian
// point-spread function and averaged over sample cells (pixels).
//
// A Gaussian-blurred step edge at e is Phi((x - e) / sigma); its integral is
// sigma * G((x - e) / sigma) with G(t) = t Phi(t) + phi(t). The mean coverage
// of a cell [x, x + w) is therefore a sum over the edges of differences of that
// integral, which is exact for any cell width, edge position and blur; a cell
// sees only the edges within a few sigma of it, the others add 0 or 1.

#include <vector>

namespace synth {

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

    // Mean coverage of the single cell [x, x + width).
    double coverage(double x, double width, double sigma) const;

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
