#include "verify/ReadingVerifier.h"

#include "verify/NearbyNumbers.h"
#include "verify/SmallSolve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vexo::verify {

namespace {

// A fit whose residual is this many times what a reading may leave is not
// compared with rivals.
constexpr double kFarFit = 3.0;
// Rivals whose levels are solved for themselves: with the reading's levels a
// rival's residual is at most a little above its own, so the closest by
// that are the closest.
constexpr std::size_t kExactRivals = 16;
// Steps of the fit that picks the best of several candidates.
constexpr int kScreenIterations = 4;
// Grey levels the fitted levels may lie beyond the sensor's range.
constexpr double kLevelSlack = 12.0;
// The fitted contrast at most this many times the band's grey range over
// the window: blur keeps narrow bars from the full levels, but the widest
// come close to them.
constexpr double kContrastOverRange = 1.5;

// The first modules of a symbol's characters, by its length in modules:
// EAN-13 and UPC-A, EAN-8, UPC-E.
void characterStartsOf(int modules, std::vector<int>& starts) {
    starts.clear();
    const auto run = [&](int first, int count) {
        for (int k = 0; k < count; ++k) starts.push_back(first + 7 * k);
    };
    if (modules == 95) run(3, 6), run(50, 6);
    if (modules == 67) run(3, 4), run(36, 4);
    if (modules == 51) run(3, 6);
}

// The seven modules of the character from module `start`, the first in the
// highest bit.
unsigned characterBits(const SymbolPattern& p, int start) {
    unsigned bits = 0;
    for (int m = 0; m < 7; ++m) bits = (bits << 1) | p.bars[std::size_t(start + m)];
    return bits;
}

// The level basis at a sample: light and dark shares, each with a trend.
void basis(double t, double d, double (&phi)[4]) {
    phi[0] = 1.0 - d, phi[1] = t * (1.0 - d), phi[2] = d, phi[3] = t * d;
}

} // namespace

bool ReadingVerifier::readableBlur(const SymbolFit& fit) const {
    const Geometry& g = fit.geometry;
    return std::sqrt(g.sigma * g.sigma + 0.25 * g.radius * g.radius) <= options_.maxBlur;
}

bool ReadingVerifier::plausibleLevels(const Profile& profile, const SymbolFit& fit) const {
    if (!options_.levelsInRange) return fit.light > fit.dark;
    // Both levels within the sensor's range and the band's: heavy blur lets a
    // fit of what is not a symbol put them far outside, where no bar or
    // paper is.
    const auto [lo, hi] = std::minmax_element(profile.values.begin() + std::ptrdiff_t(window_.first),
                                              profile.values.begin() + std::ptrdiff_t(window_.last));
    const double range = double(*hi) - double(*lo), contrast = fit.light - fit.dark;
    const double slack = kLevelSlack + 3.0 * profile.noise;
    return contrast > 0.0 && fit.dark >= -slack && fit.light <= 255.0 + slack &&
           contrast <= kContrastOverRange * range;
}

std::vector<float> fittedProfile(const Verdict& v, BCTypes type, std::size_t count) {
    std::vector<float> out;
    SymbolPattern pattern;
    if (!v.fit.ok || v.window.size() == 0 || !symbolPattern(type, v.number, pattern)) return out;
    const Geometry& g = v.fit.geometry;
    const EdgeResponse edge(g.sigma, g.radius);
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = v.window.at(i),
                     d = darknessAt(pattern, moduleAt(g, double(i) + 0.5), g.growth, edge);
        out[i] =
            float((v.fit.light + v.fit.lightSlope * t) * (1.0 - d) + (v.fit.dark + v.fit.darkSlope * t) * d);
    }
    return out;
}

bool profileOfRows(const unsigned char* first, std::size_t stride, std::size_t width, int rows,
                   Profile& out) {
    out.values.clear();
    out.noise = 0.0;
    if (!first || width == 0 || rows < 2 || stride < width) return false;
    out.values.assign(width, 0.0f);
    double spread = 0.0;
    for (std::size_t x = 0; x < width; ++x) {
        double sum = 0.0, squares = 0.0;
        for (int r = 0; r < rows; ++r) {
            const double v = first[std::size_t(r) * stride + x];
            sum += v, squares += v * v;
        }
        const double mean = sum / rows;
        out.values[x] = float(mean);
        spread += std::max(0.0, squares - sum * mean);
    }
    // The rows' variance about their mean, and that of the mean of `rows`.
    out.noise = std::sqrt(spread / (double(width) * (rows - 1)) / rows);
    return true;
}

void ReadingVerifier::keepSums(const Profile& profile, const SymbolFit& fit) {
    fitter_.evaluate(profile.values, window_, pattern_, fit.geometry);
    darkness_ = fitter_.darkness();
    modulesAt_.resize(window_.size());
    for (std::size_t i = 0; i < window_.size(); ++i)
        modulesAt_[i] = moduleAt(fit.geometry, double(window_.first + i) + 0.5);
    // Each character's samples: those its bars' blurred light reaches.
    characterStartsOf(pattern_.modules, characterStarts_);
    const Geometry& g = fit.geometry;
    const double reach = fitter_.edgeResponse(g.sigma, g.radius).reach() + std::fabs(g.growth) + 1.0;
    characterFirst_.assign(characterStarts_.size(), 0);
    characterLast_.assign(characterStarts_.size(), 0);
    for (std::size_t c = 0; c < characterStarts_.size(); ++c) {
        const double lo = characterStarts_[c] - reach, hi = characterStarts_[c] + 7 + reach;
        const auto first = std::lower_bound(modulesAt_.begin(), modulesAt_.end(), lo);
        const auto last = std::upper_bound(first, modulesAt_.end(), hi);
        characterFirst_[c] = std::size_t(first - modulesAt_.begin());
        characterLast_[c] = std::size_t(last - modulesAt_.begin());
    }
    for (std::vector<double>& d : characterCache_) d.clear();
    characterCache_.resize(characterStarts_.size() * 128);
    for (auto& row : sums_) std::fill(std::begin(row), std::end(row), 0.0);
    std::fill(std::begin(sumsY_), std::end(sumsY_), 0.0);
    sumYY_ = 0.0;
    for (std::size_t i = 0; i < window_.size(); ++i) {
        double phi[4];
        basis(window_.at(window_.first + i), darkness_[i], phi);
        const double y = profile.values[window_.first + i];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) sums_[r][c] += phi[r] * phi[c];
            sumsY_[r] += phi[r] * y;
        }
        sumYY_ += y * y;
    }
}

const std::vector<double>& ReadingVerifier::characterDarkness(std::size_t c, unsigned bits,
                                                              const Geometry& g) {
    std::vector<double>& d = characterCache_[c * 128 + bits];
    if (!d.empty() || characterLast_[c] <= characterFirst_[c]) return d;
    // The character's bars alone, where its blurred light reaches.
    SymbolPattern& one = characterPattern_;
    one.edges.clear();
    const int start = characterStarts_[c];
    for (int m = 0; m < 7; ++m) {
        const bool bar = (bits >> (6 - m)) & 1u, before = m > 0 && ((bits >> (7 - m)) & 1u);
        if (bar != before) one.edges.push_back(float(start + m));
    }
    if (bits & 1u) one.edges.push_back(float(start + 7));
    const EdgeResponse& edge = fitter_.edgeResponse(g.sigma, g.radius);
    d.resize(characterLast_[c] - characterFirst_[c]);
    for (std::size_t i = characterFirst_[c]; i < characterLast_[c]; ++i)
        d[i - characterFirst_[c]] = darknessAt(one, modulesAt_[i], g.growth, edge);
    return d;
}

double ReadingVerifier::rivalSse(const Profile& profile, const SymbolPattern& rival, const SymbolFit& fit,
                                 bool exact) {
    if (rival.bars.size() != pattern_.bars.size()) return std::numeric_limits<double>::infinity();
    // The characters the rival changes; bars never cross from one character
    // to the next, so each changes the darkness near it by its own bars.
    changed_.clear();
    std::size_t from = window_.size(), to = 0;
    for (std::size_t c = 0; c < characterStarts_.size(); ++c) {
        const unsigned was = characterBits(pattern_, characterStarts_[c]);
        const unsigned now = characterBits(rival, characterStarts_[c]);
        if (was == now) continue;
        changed_.push_back({c, was, now});
        from = std::min(from, characterFirst_[c]);
        to = std::max(to, characterLast_[c]);
    }
    if (changed_.empty()) return fit.sse;
    double a[4][4], b[4];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) a[r][c] = sums_[r][c];
        b[r] = sumsY_[r];
    }
    for (const Change& ch : changed_) {
        characterDarkness(ch.character, ch.was, fit.geometry);
        characterDarkness(ch.character, ch.now, fit.geometry);
    }
    double fixedChange = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        double d = darkness_[i];
        bool touched = false;
        for (const Change& ch : changed_) {
            const std::size_t first = characterFirst_[ch.character];
            if (i < first || i >= characterLast_[ch.character]) continue;
            d += characterCache_[ch.character * 128 + ch.now][i - first] -
                 characterCache_[ch.character * 128 + ch.was][i - first];
            touched = true;
        }
        if (!touched) continue;
        const double t = window_.at(window_.first + i), y = profile.values[window_.first + i];
        if (!exact) {
            const double light = fit.light + fit.lightSlope * t, dark = fit.dark + fit.darkSlope * t;
            const double before = y - light - (dark - light) * darkness_[i],
                         after = y - light - (dark - light) * d;
            fixedChange += after * after - before * before;
            continue;
        }
        double was[4], now[4];
        basis(t, darkness_[i], was);
        basis(t, d, now);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) a[r][c] += now[r] * now[c] - was[r] * was[c];
            b[r] += (now[r] - was[r]) * y;
        }
    }
    if (!exact) return std::max(0.0, fit.sse + fixedChange);
    double x[4] = {b[0], b[1], b[2], b[3]};
    if (!solveInPlace(a, x)) return std::numeric_limits<double>::infinity();
    return std::max(0.0, sumYY_ - (x[0] * b[0] + x[1] * b[1] + x[2] * b[2] + x[3] * b[3]));
}

const std::vector<std::pair<double, std::string>>&
ReadingVerifier::rankRivals(const Profile& profile, BCTypes type, const std::string& number,
                            const std::vector<std::string>& candidates, const SymbolFit& fit) {
    keepSums(profile, fit);
    std::vector<std::string>& rivals = rivals_;
    nearbyNumbers(type, number, rivals);
    for (const std::string& c : candidates)
        if (c != number && std::find(rivals.begin(), rivals.end(), c) == rivals.end()) rivals.push_back(c);
    // Every rival with the reading's levels; the closest with their own.
    std::vector<std::pair<double, std::string>>& ranked = ranked_;
    ranked.clear();
    for (std::string& r : rivals) {
        if (!symbolPattern(type, r, rivalPattern_)) continue;
        ranked.emplace_back(rivalSse(profile, rivalPattern_, fit, false), std::move(r));
    }
    const std::size_t exact = std::min(ranked.size(), kExactRivals);
    std::partial_sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(exact), ranked.end());
    for (std::size_t k = 0; k < exact; ++k) {
        symbolPattern(type, ranked[k].second, rivalPattern_);
        ranked[k].first = rivalSse(profile, rivalPattern_, fit, true);
    }
    std::sort(ranked.begin(), ranked.begin() + std::ptrdiff_t(exact));
    return ranked;
}

Verdict ReadingVerifier::verify(const Profile& profile, BCTypes type,
                                const std::vector<std::string>& candidates, double left, double right) {
    Verdict v;
    v.noise = std::max(profile.noise, options_.minNoise);
    // Every candidate fitted from the edges given; the best is the reading.
    auto first = std::find_if(candidates.begin(), candidates.end(),
                              [&](const std::string& c) { return symbolPattern(type, c, rivalPattern_); });
    if (first == candidates.end() || !(right > left) || !std::isfinite(left) || !std::isfinite(right))
        return v;
    Geometry start;
    start.x0 = left;
    start.width = (right - left) / rivalPattern_.modules;
    start.sigma = 0.5;
    start.radius = 2.0;
    window_ = windowAround(start, rivalPattern_.modules, options_.quietModules, profile.values.size());
    if (window_.size() < std::size_t(rivalPattern_.modules)) return v;
    // A few steps each pick the candidate to fit whole.
    const int screen = candidates.size() > 1 ? std::min(kScreenIterations, options_.fitIterations) : 0;
    for (const std::string& c : candidates) {
        if (!symbolPattern(type, c, rivalPattern_)) continue;
        const int steps = screen > 0 ? screen : options_.fitIterations;
        const SymbolFit f = fitter_.fit(profile.values, window_, rivalPattern_, start, steps);
        if (!f.ok || (v.fit.ok && !(f.sse < v.fit.sse))) continue;
        v.fit = f;
        v.number = c;
        std::swap(pattern_, rivalPattern_);
    }
    if (!v.fit.ok) return v;
    if (screen > 0)
        v.fit =
            fitter_.fit(profile.values, window_, pattern_, v.fit.geometry, options_.fitIterations - screen);
    if (!v.fit.ok) return v;
    // A fit that is far from the band, or not one of a symbol, is refused
    // before the rivals are compared.
    const auto judge = [&] {
        v.samples = window_.size();
        v.rms = std::sqrt(v.fit.sse / double(v.samples));
        v.contrast = v.fit.light - v.fit.dark;
        v.plausible = plausibleLevels(profile, v.fit) && readableBlur(v.fit);
    };
    judge();
    // (A wrong number's fit may blur its bars past reading; the numbers
    // near it may not.)
    if (!plausibleLevels(profile, v.fit) || !(v.rms <= kFarFit * options_.maxRmsShare * v.contrast)) return v;

    // The numbers a digit or two away, at the reading's geometry: one that
    // fits better is fitted itself and taken when it still does, up to
    // `climbs` times.
    std::vector<std::pair<double, std::string>>& ranked = ranked_;
    for (int climb = 0;; ++climb) {
        rankRivals(profile, type, v.number, candidates, v.fit);
        if (climb == options_.climbs || ranked.empty() || !(ranked.front().first < v.fit.sse)) break;
        symbolPattern(type, ranked.front().second, rivalPattern_);
        const SymbolFit f =
            fitter_.fit(profile.values, window_, rivalPattern_, v.fit.geometry, options_.fitIterations);
        if (!f.ok || !(f.sse < v.fit.sse)) break;
        v.fit = f;
        v.number = ranked.front().second;
        std::swap(pattern_, rivalPattern_);
    }
    v.modules = pattern_.modules;
    v.window = window_;
    judge();
    v.rivals = ranked.size();
    // The closest rivals fitted themselves; the margin is over the closest.
    const std::size_t refits = std::min(ranked.size(), std::size_t(std::max(options_.refits, 0)));
    for (std::size_t k = 0; k < refits; ++k) {
        symbolPattern(type, ranked[k].second, rivalPattern_);
        const SymbolFit f =
            fitter_.fit(profile.values, window_, rivalPattern_, v.fit.geometry, options_.fitIterations / 2);
        if (f.ok) ranked[k].first = std::min(ranked[k].first, f.sse);
    }
    double closest = std::numeric_limits<double>::infinity();
    for (const auto& [sse, number] : ranked)
        if (sse < closest) closest = sse, v.rival = number;
    // Rivals are compared in units of the band's noise, or of the fit's own
    // residual where the model explains less than the noise.
    const double variance = std::max(v.noise, v.rms) * std::max(v.noise, v.rms);
    v.gap = ranked.empty() ? std::numeric_limits<double>::infinity() : (closest - v.fit.sse) / variance;
    v.accepted = v.plausible && v.rms <= options_.maxRmsShare * v.contrast &&
                 v.rms <= options_.maxRmsOverNoise * v.noise && v.gap >= options_.minGap;
    return v;
}

} // namespace vexo::verify
