#pragma once
// A symbol's rendered bars fitted to a band's profile by least squares: where
// the symbol starts and how wide its modules are, how the module width
// changes across it (a label seen at a slant), how far blur spreads its
// edges, how much thicker or thinner its bars print, and the light and dark
// levels with a linear trend each.

#include "verify/EdgeResponse.h"
#include "verify/SymbolPattern.h"

#include <cstddef>
#include <vector>

namespace vexo::verify {

// Where the symbol lies along the profile and how it is blurred. Module
// coordinate u (0 at the start guard's first bar) maps to sample coordinate
// x = x0 + width u / (1 + perspective u), sample i covering [i, i + 1).
struct Geometry {
    double x0 = 0.0;
    double width = 1.0;       // samples a module at the start guard
    double perspective = 0.0; // per module
    double sigma = 1.0;       // the Gaussian's, in modules
    double radius = 1.0;      // the defocus disk's, in modules
    double growth = 0.0;      // modules added to each bar's width
};

// A fit of one symbol's bars over a window of the profile.
struct SymbolFit {
    Geometry geometry;
    // Light and dark levels at the window's centre and their change to its
    // ends: light + lightSlope t, dark + darkSlope t, t from -1 to 1.
    double light = 0.0, lightSlope = 0.0, dark = 0.0, darkSlope = 0.0;
    double sse = 0.0; // squared residual, grey levels squared
    bool ok = false;  // false when the model cannot be fitted (no window, singular levels)
};

// The samples a fit covers: [first, last).
struct Window {
    std::size_t first = 0, last = 0;
    std::size_t size() const { return last > first ? last - first : 0; }
    // Sample i's place from -1 at the window's first sample to 1 past its
    // last: the argument of the levels' trends.
    double at(std::size_t i) const {
        return (double(i) + 0.5 - 0.5 * double(first + last)) / (0.5 * double(size()));
    }
};

// The window holding the symbol at `g` and `quietModules` beyond each end.
Window windowAround(const Geometry& g, int modules, double quietModules, std::size_t count);

class SymbolFitter {
public:
    // Fits `pattern` to `profile` over `window`, from `start`, with at most
    // `iterations` steps of Levenberg-Marquardt.
    SymbolFit fit(const std::vector<float>& profile, const Window& window, const SymbolPattern& pattern,
                  const Geometry& start, int iterations);
    // The best levels and the squared residual of `pattern` at `g`.
    SymbolFit evaluate(const std::vector<float>& profile, const Window& window, const SymbolPattern& pattern,
                       const Geometry& g);
    // The darkness (0 light, 1 dark) of the bars at each sample of the last
    // evaluation, from the window's first sample.
    const std::vector<double>& darkness() const { return darkness_; }
    // The edge response of blur (sigma, radius), as the fits use it.
    const EdgeResponse& edgeResponse(double sigma, double radius) { return responseFor(sigma, radius); }

private:
    void render(const Window& window, const SymbolPattern& pattern, const Geometry& g,
                const EdgeResponse& edge);
    SymbolFit solveLevels(const std::vector<float>& profile, const Window& window, const Geometry& g);
    // The Jacobian of the residuals at `f` (its levels held).
    void jacobianAt(const Window& window, const SymbolPattern& pattern, const SymbolFit& f);
    void residuals(const std::vector<float>& profile, const Window& window, const SymbolFit& f,
                   std::vector<double>& out) const;

    // The edge response of the last blur asked for, built again only when
    // the blur changes.
    const EdgeResponse& responseFor(double sigma, double radius);

    std::vector<double> darkness_;
    std::vector<EdgeResponse> responses_;
    std::size_t nextResponse_ = 0; // the oldest of responses_, once all are made
    std::vector<double> r0_;
    std::vector<double> jacobian_;
};

// The darkness (0 light, 1 dark) of `pattern`'s bars, grown by `growth`
// modules and blurred by `edge`, at module coordinate u.
double darknessAt(const SymbolPattern& pattern, double u, double growth, const EdgeResponse& edge);

// The module coordinate of sample position x at `g`; a large value where the
// mapping folds (no module lies there).
double moduleAt(const Geometry& g, double x);

} // namespace vexo::verify
