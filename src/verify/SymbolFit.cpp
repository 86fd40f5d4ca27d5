/*
 * Fits a bar pattern to a grey profile by least squares, splitting the unknowns in two. The six
 * geometry and blur parameters are searched with damped Gauss-Newton steps, while the four light
 * and dark levels enter linearly and are solved exactly for each geometry tried. Each trial
 * renders the pattern's darkness into a shared buffer, from which the level solve, the residuals
 * and the Jacobian's fit all follow, so the buffer must belong to the geometry in hand whenever it
 * is read.
 */
#include "verify/SymbolFit.h"

#include "verify/SmallSolve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexo::verify {

namespace {

// A module position far outside any symbol, so that samples past the fold of the mapping lie
// beyond every bar's reach and get darkness 0.
constexpr double kFolded = 1e9;
constexpr std::size_t kParameters = 6;

// The geometry as the parameters the fit moves, and back within bounds: the
// module width stays positive, the slant changes it by at most 40 % across
// the symbol, blur and bar growth stay in what print and optics give.
void toVector(const Geometry& g, double (&v)[kParameters]) {
    // This order is shared with fromVector and with the columns jacobianAt writes; change all
    // three together.
    v[0] = g.x0, v[1] = g.width, v[2] = g.perspective, v[3] = g.sigma, v[4] = g.radius, v[5] = g.growth;
}
Geometry fromVector(const double (&v)[kParameters], int modules) {
    Geometry g;
    const double span = double(std::max(modules, 1));
    g.x0 = v[0];
    g.width = std::clamp(v[1], 0.2, 1e4);
    // Keeps 1 + perspective * u between 0.7 and 1.4 over the symbol. For 95 modules the bounds are
    // about -0.0032 and 0.0042.
    g.perspective = std::clamp(v[2], -0.3 / span, 0.4 / span);
    g.sigma = std::clamp(v[3], 0.25, 4.0);
    g.radius = std::clamp(v[4], 0.0, 4.0);
    g.growth = std::clamp(v[5], -0.6, 0.6);
    return g;
}

// Needed even after fromVector: x0 has no bounds there, and std::clamp hands a NaN through.
bool finite(const Geometry& g) {
    return std::isfinite(g.x0) && std::isfinite(g.width) && std::isfinite(g.perspective) &&
           std::isfinite(g.sigma) && std::isfinite(g.radius) && std::isfinite(g.growth);
}

} // namespace

double moduleAt(const Geometry& g, double x) {
    const double along = x - g.x0;
    const double denominator = g.width - g.perspective * along;
    // Near the pole u would blow up and then change sign. Cutting it off on the side where it lies
    // keeps u from falling as x rises, which render depends on.
    if (!(denominator > 0.05 * g.width)) return along > 0.0 ? kFolded : -kFolded;
    return along / denominator;
}

// Edges come in rising pairs, a bar's start and its end. Growth moves both outward by half of it:
// with growth 0.2, a bar from 3 to 4 acts as one from 2.9 to 4.1.
double darknessAt(const SymbolPattern& pattern, double u, double growth, const EdgeResponse& edge) {
    const std::vector<float>& e = pattern.edges;
    const double half = 0.5 * growth, reach = edge.reach() + std::fabs(half);
    // From the first edge the blur reaches, which a bar's start or end.
    std::size_t k =
        std::size_t(std::lower_bound(e.begin(), e.end(), float(u - reach)) - e.begin()) & ~std::size_t(1);
    // Clearing the low bit of the index above steps from a bar's end back to its start (5 becomes
    // 4), so a bar the blur only partly covers is still taken as a pair.
    double d = 0.0;
    for (; k + 1 < e.size() && double(e[k]) - reach < u; k += 2)
        d += edge(u - double(e[k]) + half) - edge(u - double(e[k + 1]) - half);
    return d;
}

Window windowAround(const Geometry& g, int modules, double quietModules, std::size_t count) {
    // The ends of the window in samples, from the inverse mapping.
    const auto sampleAt = [&](double u) { return g.x0 + g.width * u / (1.0 + g.perspective * u); };
    const double from = std::floor(sampleAt(-quietModules)), to = std::ceil(sampleAt(modules + quietModules));
    Window w;
    // A NaN end fails the first comparison; infinite ends need the other two.
    if (!(from < to) || !std::isfinite(from) || !std::isfinite(to)) return w;
    // Clamped before the cast, since converting a negative double to an unsigned type is
    // undefined.
    w.first = std::size_t(std::clamp(from, 0.0, double(count)));
    w.last = std::size_t(std::clamp(to, 0.0, double(count)));
    return w;
}

// Gives the same sums as darknessAt, but in one sweep over bars and samples instead of a search
// for each sample.
void SymbolFitter::render(const Window& window, const SymbolPattern& pattern, const Geometry& g,
                          const EdgeResponse& edge) {
    darkness_.assign(window.size(), 0.0);
    const std::vector<float>& e = pattern.edges;
    const std::size_t bars = e.size() / 2;
    const double half = 0.5 * g.growth, reach = edge.reach() + std::fabs(half);
    // Only moves forward. Were u to fall from one sample to the next, bars already passed would be
    // missed.
    std::size_t firstBar = 0;
    for (std::size_t i = 0; i < window.size(); ++i) {
        const double u = moduleAt(g, double(window.first + i) + 0.5);
        // Bars that end before the blur reaches u add nothing; u rises with i.
        while (firstBar < bars && double(e[2 * firstBar + 1]) + reach < u) ++firstBar;
        double d = 0.0;
        for (std::size_t k = firstBar; k < bars && double(e[2 * k]) - reach < u; ++k)
            d += edge(u - double(e[2 * k]) + half) - edge(u - double(e[2 * k + 1]) - half);
        darkness_[i] = d;
    }
}

// Reads darkness_, so render must have run for this window and geometry. Builds the normal
// equations of the four levels.
SymbolFit SymbolFitter::solveLevels(const std::vector<float>& profile, const Window& window,
                                    const Geometry& g) {
    SymbolFit f;
    f.geometry = g;
    const std::size_t n = window.size();
    if (n < 8) return f;
    double a[4][4] = {}, b[4] = {}, yy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = window.at(window.first + i), d = darkness_[i];
        const double phi[4] = {1.0 - d, t * (1.0 - d), d, t * d};
        const double y = profile[window.first + i];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) a[r][c] += phi[r] * phi[c];
            b[r] += phi[r] * y;
        }
        yy += y * y;
    }
    // Solved in a copy, because b is needed again for the residual.
    double x[4] = {b[0], b[1], b[2], b[3]};
    // Fails, for example, when no bar darkens the window: the two dark columns are then all zero.
    if (!solveInPlace(a, x)) return f;
    f.light = x[0], f.lightSlope = x[1], f.dark = x[2], f.darkSlope = x[3];
    // At the least-squares solution the squared residual is yy less x times b. Rounding in this
    // difference of large sums can take it just below zero.
    f.sse = std::max(0.0, yy - (x[0] * b[0] + x[1] * b[1] + x[2] * b[2] + x[3] * b[3]));
    f.ok = std::isfinite(f.sse);
    return f;
}

// The returned reference may be rebuilt for another blur by a later call, so don't hold it across
// several.
const EdgeResponse& SymbolFitter::responseFor(double sigma, double radius) {
    // A fit moves the blur one parameter at a time: the last few blurs are
    // kept, the oldest replaced.
    for (const EdgeResponse& e : responses_)
        if (e.requestedSigma() == sigma && e.requestedRadius() == radius) return e;
    constexpr std::size_t kKept = 4;
    if (responses_.size() < kKept) {
        responses_.emplace_back(sigma, radius);
        return responses_.back();
    }
    // The oldest rebuilt in its own storage.
    EdgeResponse& oldest = responses_[nextResponse_];
    // Goes round the slots by when they were built; a hit above does not make an entry younger.
    nextResponse_ = (nextResponse_ + 1) % kKept;
    oldest.reset(sigma, radius);
    return oldest;
}

SymbolFit SymbolFitter::evaluate(const std::vector<float>& profile, const Window& window,
                                 const SymbolPattern& pattern, const Geometry& g) {
    // The level solve indexes the profile up to window.last without further checks.
    if (!finite(g) || window.last > profile.size()) return SymbolFit{};
    render(window, pattern, g, responseFor(g.sigma, g.radius));
    return solveLevels(profile, window, g);
}

void SymbolFitter::residuals(const std::vector<float>& profile, const Window& window, const SymbolFit& f,
                             std::vector<double>& out) const {
    const std::size_t n = window.size();
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = window.at(window.first + i), d = darkness_[i];
        const double model = (f.light + f.lightSlope * t) * (1.0 - d) + (f.dark + f.darkSlope * t) * d;
        out[i] = double(profile[window.first + i]) - model;
    }
}

// Chain rule with the levels held fixed: each entry is minus contrast times the darkness's change
// with that parameter. Rows of folded samples are skipped, so the caller must zero jacobian_
// first.
void SymbolFitter::jacobianAt(const Window& window, const SymbolPattern& pattern, const SymbolFit& f) {
    const Geometry& g = f.geometry;
    const EdgeResponse& edge = responseFor(g.sigma, g.radius);
    const std::vector<float>& e = pattern.edges;
    const double half = 0.5 * g.growth, reach = edge.reach() + std::fabs(half);
    for (std::size_t i = 0; i < window.size(); ++i) {
        const double x = double(window.first + i) + 0.5, along = x - g.x0;
        const double denominator = g.width - g.perspective * along;
        if (!(denominator > 0.05 * g.width)) continue;
        const double u = along / denominator, inverse = 1.0 / (denominator * denominator);
        // How the darkness moves with u and with the bars' growth.
        double slope = 0.0, growth = 0.0, bySigma = 0.0, byRadius = 0.0;
        std::size_t k =
            std::size_t(std::lower_bound(e.begin(), e.end(), float(u - reach)) - e.begin()) & ~std::size_t(1);
        for (; k + 1 < e.size() && double(e[k]) - reach < u; k += 2) {
            const double rise = edge.slope(u - double(e[k]) + half),
                         fall = edge.slope(u - double(e[k + 1]) - half);
            slope += rise - fall;
            growth += 0.5 * (rise + fall);
            bySigma += edge.bySigma(u - double(e[k]) + half) - edge.bySigma(u - double(e[k + 1]) - half);
            byRadius += edge.byRadius(u - double(e[k]) + half) - edge.byRadius(u - double(e[k + 1]) - half);
        }
        // The residual falls as the model darkens where dark is below light.
        const double t = window.at(window.first + i);
        // Dark less light, hence negative for an ordinary symbol.
        const double contrast = (f.dark + f.darkSlope * t) - (f.light + f.lightSlope * t);
        double* row = &jacobian_[i * kParameters];
        // The bracketed factors here and in the next two rows are u's derivatives. With width 4,
        // perspective 0 and along 40 they are -0.25, -2.5 and 100.
        row[0] = -contrast * slope * (-g.width * inverse);
        row[1] = -contrast * slope * (-along * inverse);
        row[2] = -contrast * slope * (along * along * inverse);
        row[3] = -contrast * bySigma;
        row[4] = -contrast * byRadius;
        row[5] = -contrast * growth;
    }
}

SymbolFit SymbolFitter::fit(const std::vector<float>& profile, const Window& window,
                            const SymbolPattern& pattern, const Geometry& start, int iterations) {
    // The start is evaluated as given, without fromVector's bounds; with no iterations this is the
    // result.
    SymbolFit best = evaluate(profile, window, pattern, start);
    if (!best.ok) return best;
    const std::size_t n = window.size();
    double lambda = 1e-3;
    for (int it = 0; it < iterations; ++it) {
        double theta[kParameters];
        toVector(best.geometry, theta);
        // darkness_ is still that of best here: an accepted step ends the attempts at once, and a
        // round without one ends the fit.
        residuals(profile, window, best, r0_);
        // The Jacobian of the residuals, from the edge response's slope and
        // its changes with the blur.
        jacobian_.assign(n * kParameters, 0.0);
        jacobianAt(window, pattern, best);
        double jtj[kParameters][kParameters] = {}, jtr[kParameters] = {};
        for (std::size_t i = 0; i < n; ++i) {
            const double* row = &jacobian_[i * kParameters];
            for (std::size_t r = 0; r < kParameters; ++r) {
                for (std::size_t c = 0; c < kParameters; ++c) jtj[r][c] += row[r] * row[c];
                jtr[r] += row[r] * r0_[i];
            }
        }
        // Damped steps until one lowers the residual; done when none does,
        // or when the residual hardly moves.
        bool accepted = false, converged = true;
        for (int attempt = 0; attempt < 6 && !accepted; ++attempt) {
            double a[kParameters][kParameters], step[kParameters];
            for (std::size_t r = 0; r < kParameters; ++r) {
                for (std::size_t c = 0; c < kParameters; ++c) a[r][c] = jtj[r][c];
                // Damping is scaled by each parameter's own diagonal, as their sizes differ
                // widely. The small constant keeps the system solvable when a parameter has no
                // effect on the residuals.
                a[r][r] += lambda * (jtj[r][r] + 1e-9);
                step[r] = -jtr[r];
            }
            if (solveInPlace(a, step)) {
                double next[kParameters];
                for (std::size_t p = 0; p < kParameters; ++p) next[p] = theta[p] + step[p];
                const SymbolFit f = evaluate(profile, window, pattern, fromVector(next, pattern.modules));
                // Only a strict gain is taken, so the result is never worse than the start.
                if (f.ok && f.sse < best.sse) {
                    // Relative to the residual: at an sse of 1000, a gain of 0.0001 or less ends
                    // the fit.
                    converged = best.sse - f.sse <= 1e-7 * best.sse;
                    best = f;
                    accepted = true;
                    lambda = std::max(lambda * 0.3, 1e-7);
                    // Skips the raise of lambda below, which is for failed attempts.
                    continue;
                }
            }
            lambda *= 4.0;
        }
        if (!accepted || converged) break;
    }
    // Leave darkness_ as the returned fit's.
    render(window, pattern, best.geometry, responseFor(best.geometry.sigma, best.geometry.radius));
    return best;
}

} // namespace vexo::verify
