#include "synth/FrameRenderer.h"

#include "synth/EdgeProfile.h"
#include "synth/Exposure.h"
#include "synth/Random.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int maxSide = 8192;
// The label reaches this many modules above and below the bars.
constexpr double labelMarginModules = 5.0;

bool finite(double v) {
    return std::isfinite(v);
}

bool levelOk(const Rgb& c) {
    for (double v : {c.r, c.g, c.b})
        if (!(v >= 0.0 && v <= 255.0)) return false;
    return true;
}

// Where the symbol's modules land on the frame's x axis: module coordinate m
// runs from 0 at the left edge of the first bar to `modules` at the right
// edge of the last; flat, flat in perspective, or wrapped on a cylinder seen
// orthographically.
struct Placement {
    double centreX = 0.0;
    double modules = 0.0;
    double moduleWidth = 0.0; // pixels, at the centre
    double radius = 0.0;      // pixels; 0 = flat
    double anglePerModule = 0.0;
    // Perspective: the module width relative to the centre's is
    // max(1 + slope s, floor) at s modules from the centre.
    double slope = 0.0;
    double floor = 0.0;

    double x(double m) const {
        double s = m - 0.5 * modules;
        if (radius <= 0.0) {
            if (slope == 0.0) return centreX + s * moduleWidth;
            return centreX + stretched(s) * moduleWidth;
        }
        double a = std::clamp(s * anglePerModule, -0.5 * pi, 0.5 * pi); // the far side is hidden
        return centreX + radius * std::sin(a);
    }

    // The integral of the relative module width from the centre to s.
    double stretched(double s) const {
        const double t = (floor - 1.0) / slope; // where the width reaches the floor
        if (slope > 0.0 ? s >= t : s <= t) return s + 0.5 * slope * s * s;
        return t + 0.5 * slope * t * t + floor * (s - t);
    }
};

Placement placeSymbol(const Symbol& symbol, const RenderSettings& s) {
    Placement p;
    p.centreX = 0.5 * s.width + s.offsetX;
    p.modules = static_cast<double>(symbol.modules.size());
    double theta = s.curvature * pi / 180.0;
    if (theta <= 0.0) {
        // The width is linear, so the bars span as many centre module widths
        // as without perspective.
        p.moduleWidth = s.moduleWidth > 0.0 ? s.moduleWidth : s.span * s.width / p.modules;
        if (s.perspective != 0.0) {
            // Relative widths 1 -+ e at the two ends, (1 + e) / (1 - e) = 1 + perspective.
            const double e = s.perspective / (2.0 + s.perspective);
            p.slope = 2.0 * e / p.modules;
            p.floor = 0.5 * (1.0 - std::abs(e));
        }
        return p;
    }
    p.anglePerModule = theta / p.modules;
    if (s.moduleWidth > 0.0) {
        p.moduleWidth = s.moduleWidth;
        p.radius = s.moduleWidth / p.anglePerModule;
    } else {
        p.radius = s.span * s.width / (2.0 * std::sin(0.5 * theta));
        p.moduleWidth = p.radius * p.anglePerModule;
    }
    return p;
}

// Adds the bars of `m`, module k at module coordinate start + k, each widened
// by the ink spread.
void addBars(const std::vector<uint8_t>& m, double start, const Placement& p, double inkSpread,
             EdgeProfile& bars) {
    for (size_t i = 0; i < m.size();) {
        if (!m[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < m.size() && m[j]) ++j;
        double a = start + static_cast<double>(i) - 0.5 * inkSpread;
        double b = start + static_cast<double>(j) + 0.5 * inkSpread;
        bars.addDark(p.x(a), p.x(b));
        i = j;
    }
}

// The bars (of the symbol and its add-on) as dark intervals, and the label
// as one interval over them and their quiet zones, or as far as the label
// margin asks.
void buildProfiles(const Symbol& symbol, const std::vector<uint8_t>& addOn, const Placement& p,
                   const RenderSettings& s, EdgeProfile& bars, EdgeProfile& label) {
    addBars(symbol.modules, 0.0, p, s.inkSpread, bars);
    double left = -static_cast<double>(symbol.quietLeft);
    double right = p.modules + symbol.quietRight;
    if (!addOn.empty()) {
        const double start = p.modules + s.addOnGap;
        addBars(addOn, start, p, s.inkSpread, bars);
        right = start + static_cast<double>(addOn.size()) + addOnQuietRight;
    }
    if (s.labelMargin >= 0.0) {
        left = -s.labelMargin;
        right = (addOn.empty() ? p.modules : p.modules + s.addOnGap + static_cast<double>(addOn.size())) +
                s.labelMargin;
    }
    label.addDark(p.x(left), p.x(right));
}

// The point-spread function along one axis: a Gaussian in closed form, or a
// defocus tabulated.
struct AxisBlur {
    LineSpread spread;
    std::optional<TabulatedSpread> table;

    AxisBlur(double defocusSigma, double sigma)
        : spread(defocusSigma > 0.0 ? LineSpread::defocus(defocusSigma, sigma)
                                    : LineSpread::gaussian(sigma)) {
        if (defocusSigma > 0.0) table.emplace(spread);
    }
    // Cells of `cell` pixels, `step` apart, from x0.
    void sample(const EdgeProfile& profile, double x0, double step, double cell,
                std::vector<double>& out) const {
        if (table)
            profile.sample(x0, step, cell, *table, out);
        else
            profile.sample(x0, step, cell, spread.parts.front().sigma, out);
    }
    // Pixel cells from x0.
    void sample(const EdgeProfile& profile, double x0, std::vector<double>& out) const {
        sample(profile, x0, 1.0, 1.0, out);
    }
};

// Fills one row's horizontal coverage of bars and label. With a tilt the row
// is averaged over sub-rows, each sheared by its own distance from the centre.
void rowCoverage(const EdgeProfile& bars, const EdgeProfile& label, const AxisBlur& psfX, double tanTilt,
                 double centreY, int row, std::vector<double>& barRow, std::vector<double>& labelRow,
                 std::vector<double>& scratch) {
    // Enough sub-rows that an edge moves at most an eighth of a pixel from one
    // to the next.
    const int subRows =
        tanTilt == 0.0 ? 1 : std::max(2, static_cast<int>(std::ceil(8.0 * std::abs(tanTilt))));
    std::fill(barRow.begin(), barRow.end(), 0.0);
    std::fill(labelRow.begin(), labelRow.end(), 0.0);
    for (int k = 0; k < subRows; ++k) {
        double y = row + (k + 0.5) / subRows;
        double shift = (centreY - y) * tanTilt;
        psfX.sample(bars, -shift, scratch);
        for (size_t i = 0; i < barRow.size(); ++i) barRow[i] += scratch[i] / subRows;
        psfX.sample(label, -shift, scratch);
        for (size_t i = 0; i < labelRow.size(); ++i) labelRow[i] += scratch[i] / subRows;
    }
}

void rotate180(Frame& f) {
    const size_t c = static_cast<size_t>(f.channels);
    const size_t n = f.pixels.size() / c;
    for (size_t i = 0, j = n - 1; i < j; ++i, --j)
        for (size_t k = 0; k < c; ++k) std::swap(f.pixels[i * c + k], f.pixels[j * c + k]);
    double left = f.symbolLeft, top = f.symbolTop;
    f.symbolLeft = f.width - f.symbolRight;
    f.symbolRight = f.width - left;
    f.symbolTop = f.height - f.symbolBottom;
    f.symbolBottom = f.height - top;
    f.centreY = f.height - f.centreY;
    if (f.addOnRight > f.addOnLeft) {
        double addOnLeft = f.addOnLeft;
        f.addOnLeft = f.width - f.addOnRight;
        f.addOnRight = f.width - addOnLeft;
    }
    for (Point& p : f.corners) p = {f.width - p.x, f.height - p.y};
}

// The symbol's scene before any turn: its bars and label across the bars
// (along the centre row) and down them, and the point-spread function along
// each axis.
struct Scene {
    EdgeProfile bars, label;
    EdgeProfile barsY, labelY;
    AxisBlur psfX, psfY;
    Point centre; // the symbol's, about which the scene turns
    double tanTilt = 0.0;
};

Scene buildScene(const Symbol& symbol, const std::vector<uint8_t>& addOn, const Placement& place,
                 const RenderSettings& s) {
    const double tiltRad = s.tilt * pi / 180.0;
    const double sigma = s.blur * place.moduleWidth;
    const double defocusSigma = s.defocus * place.moduleWidth;
    // Edges tilted by theta are spread over sigma / cos(theta) along a row
    // (the defocus disk is round, so its line-spread stretches alike).
    const double cosTilt = std::cos(tiltRad);
    Scene scene{{},
                {},
                {},
                {},
                AxisBlur(defocusSigma / cosTilt, sigma / cosTilt),
                AxisBlur(defocusSigma, sigma),
                {place.centreX, 0.5 * s.height + s.offsetY},
                std::tan(tiltRad)};
    buildProfiles(symbol, addOn, place, s, scene.bars, scene.label);
    const double barHalf = 0.5 * s.barHeight * s.height;
    const double labelHalf = barHalf + labelMarginModules * place.moduleWidth;
    scene.barsY.addDark(scene.centre.y - barHalf, scene.centre.y + barHalf);
    scene.labelY.addDark(scene.centre.y - labelHalf, scene.centre.y + labelHalf);
    return scene;
}

// The frame's size and where the symbol lies in it before any turn.
Frame describeFrame(const Scene& scene, const Placement& place, const RenderSettings& s,
                    size_t addOnModules) {
    Frame f;
    f.width = s.width;
    f.height = s.height;
    f.channels = s.colour ? 3 : 1;
    f.pixels.resize(static_cast<size_t>(f.width) * f.height * f.channels);
    const double barHalf = 0.5 * s.barHeight * s.height;
    f.symbolLeft = place.x(0.0);
    f.symbolRight = place.x(place.modules);
    f.symbolTop = scene.centre.y - barHalf;
    f.symbolBottom = scene.centre.y + barHalf;
    f.centreY = scene.centre.y;
    f.moduleWidth = place.moduleWidth;
    const double sigma = s.blur * place.moduleWidth;
    f.blurSigma = s.defocus > 0.0 ? std::hypot(s.blur, s.defocus) * place.moduleWidth : sigma;
    f.defocusRadius = scene.psfY.spread.radius;
    if (addOnModules > 0) {
        f.addOnLeft = place.x(place.modules + s.addOnGap);
        f.addOnRight = place.x(place.modules + s.addOnGap + static_cast<double>(addOnModules));
    }
    // The bars' outer box: the ends of the centre row's extent, moved along
    // the tilt to the top and bottom of the bars.
    auto at = [&](double x, double y) { return Point{x + (scene.centre.y - y) * scene.tanTilt, y}; };
    f.corners = {at(f.symbolLeft, f.symbolTop), at(f.symbolRight, f.symbolTop),
                 at(f.symbolRight, f.symbolBottom), at(f.symbolLeft, f.symbolBottom)};
    return f;
}

// A turn by `degrees` clockwise on the frame (whose y axis points down)
// about `centre`.
struct Turn {
    Point centre;
    double cosA = 1.0, sinA = 0.0;

    Point forward(Point p) const {
        const double dx = p.x - centre.x, dy = p.y - centre.y;
        return {centre.x + cosA * dx - sinA * dy, centre.y + sinA * dx + cosA * dy};
    }
    Point back(Point p) const {
        const double dx = p.x - centre.x, dy = p.y - centre.y;
        return {centre.x + cosA * dx + sinA * dy, centre.y - sinA * dx + cosA * dy};
    }
};

Turn turnOf(Point centre, double degrees) {
    const double a = degrees * pi / 180.0;
    return {centre, std::cos(a), std::sin(a)};
}

// Moves the frame's record of the symbol to where the turn puts it.
void turnGeometry(Frame& f, const Turn& turn, double tanTilt) {
    if (f.addOnRight > f.addOnLeft) {
        // The bounds in x of the add-on's bars' box, sheared and turned.
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (double y : {f.symbolTop, f.symbolBottom})
            for (double x : {f.addOnLeft, f.addOnRight}) {
                const double turned = turn.forward({x + (turn.centre.y - y) * tanTilt, y}).x;
                lo = std::min(lo, turned);
                hi = std::max(hi, turned);
            }
        f.addOnLeft = lo;
        f.addOnRight = hi;
    }
    for (Point& p : f.corners) p = turn.forward(p);
    auto byX = [](Point a, Point b) { return a.x < b.x; };
    auto byY = [](Point a, Point b) { return a.y < b.y; };
    const auto [left, right] = std::minmax_element(f.corners.begin(), f.corners.end(), byX);
    const auto [top, bottom] = std::minmax_element(f.corners.begin(), f.corners.end(), byY);
    f.symbolLeft = left->x;
    f.symbolRight = right->x;
    f.symbolTop = top->y;
    f.symbolBottom = bottom->y;
}

// A turned scene is sampled at subSamples x subSamples points a pixel,
// each the mean over a cell of cellSize pixels across and down the bars, read
// from tables of stepsPerPixel entries a pixel.
constexpr int subSamples = 4;
constexpr double cellSize = 1.0 / subSamples;
constexpr double stepsPerPixel = 8.0;

// The blurred coverage along one axis of the scene: entry k is the mean over
// the cell of cellSize pixels centred at start + k / stepsPerPixel; linear
// between entries and 0 beyond them. The table spans the frame, less the
// zeros at its ends. bend[k] is the largest second difference of the entries
// within a pixel's reach of entry k.
struct AxisTable {
    double start = 0.0;
    std::vector<double> values;
    std::vector<float> bend;

    double at(double x) const {
        const double p = (x - start) * stepsPerPixel;
        if (!(p >= 0.0) || p >= static_cast<double>(values.size()) - 1.0) return 0.0;
        const size_t i = static_cast<size_t>(p);
        const double t = p - static_cast<double>(i);
        return values[i] + t * (values[i + 1] - values[i]);
    }
    size_t nearest(double x) const {
        const double p =
            std::clamp((x - start) * stepsPerPixel, 0.0, static_cast<double>(values.size() - 1));
        return static_cast<size_t>(p + 0.5);
    }
    // Per pixel, at x (which must be near the entries).
    double slope(double x) const {
        const size_t i = std::min(nearest(x), values.size() - 2);
        return (values[i + 1] - values[i]) * stepsPerPixel;
    }
    // Whether x lies within `margin` of the entries.
    bool near(double x, double margin) const {
        if (values.empty()) return false;
        const double end = start + static_cast<double>(values.size() - 1) / stepsPerPixel;
        return x >= start - margin && x <= end + margin;
    }
};

// The largest second difference of `v` within `reach` entries of each entry.
std::vector<float> bends(const std::vector<double>& v, int reach) {
    const size_t n = v.size();
    std::vector<double> d2(n, 0.0);
    for (size_t k = 1; k + 1 < n; ++k) d2[k] = std::abs(v[k - 1] - 2.0 * v[k] + v[k + 1]);
    std::vector<float> out(n);
    const size_t r = static_cast<size_t>(reach);
    for (size_t k = 0; k < n; ++k) {
        const size_t lo = k > r ? k - r : 0, hi = std::min(n, k + r + 1);
        out[k] = static_cast<float>(*std::max_element(d2.begin() + static_cast<std::ptrdiff_t>(lo),
                                                      d2.begin() + static_cast<std::ptrdiff_t>(hi)));
    }
    return out;
}

// `reach` is how far, in pixels, a pixel's sub-samples lie from its centre
// along this axis.
AxisTable tabulate(const EdgeProfile& profile, const AxisBlur& psf, double lo, double hi, double reach) {
    AxisTable t;
    if (!(hi > lo)) return t;
    std::vector<double> v(static_cast<size_t>(std::ceil((hi - lo) * stepsPerPixel)) + 1);
    psf.sample(profile, lo - 0.5 * cellSize, 1.0 / stepsPerPixel, cellSize, v);
    // Keep one zero on each side of the non-zero entries, so that the
    // coverage fades to 0 between entries as it does inside.
    const auto nonZero = [](double c) { return c != 0.0; };
    const auto first = std::find_if(v.begin(), v.end(), nonZero);
    if (first == v.end()) return t;
    const size_t begin = static_cast<size_t>(first - v.begin()) - (first == v.begin() ? 0 : 1);
    const size_t afterLast =
        static_cast<size_t>(std::find_if(v.rbegin(), v.rend(), nonZero).base() - v.begin());
    const size_t end = std::min(v.size(), afterLast + 1);
    t.start = lo + static_cast<double>(begin) / stepsPerPixel;
    t.values.assign(v.begin() + static_cast<std::ptrdiff_t>(begin),
                    v.begin() + static_cast<std::ptrdiff_t>(end));
    if (t.values.size() < 2) t.values.resize(2, 0.0);
    t.bend = bends(t.values, static_cast<int>(std::ceil(reach * stepsPerPixel)) + 1);
    return t;
}

// The scene's coverage tables for sampling it turned: across the bars in the
// coordinate that the tilt shears (the position on the centre row), and
// down them.
struct TurnedScene {
    Turn turn;
    double tanTilt = 0.0;
    AxisTable barsX, labelX, barsY, labelY;

    double across(Point p) const { return p.x - (turn.centre.y - p.y) * tanTilt; }
    // How far a pixel's sub-samples lie from its centre, across the bars and
    // down them.
    double reachX() const { return 0.6 * (1.0 + std::abs(tanTilt)); }
    static double reachY() { return 0.6; }
};

TurnedScene tabulateScene(const Scene& scene, const Turn& turn, int width, int height) {
    TurnedScene t{turn, scene.tanTilt, {}, {}, {}, {}};
    double xLo = HUGE_VAL, xHi = -HUGE_VAL, yLo = HUGE_VAL, yHi = -HUGE_VAL;
    const double w = width, h = height;
    for (Point corner : {Point{0.0, 0.0}, Point{w, 0.0}, Point{0.0, h}, Point{w, h}}) {
        const Point p = turn.back(corner);
        xLo = std::min(xLo, t.across(p));
        xHi = std::max(xHi, t.across(p));
        yLo = std::min(yLo, p.y);
        yHi = std::max(yHi, p.y);
    }
    t.barsX = tabulate(scene.bars, scene.psfX, xLo - 1.0, xHi + 1.0, t.reachX());
    t.labelX = tabulate(scene.label, scene.psfX, xLo - 1.0, xHi + 1.0, t.reachX());
    t.barsY = tabulate(scene.barsY, scene.psfY, yLo - 1.0, yHi + 1.0, t.reachY());
    t.labelY = tabulate(scene.labelY, scene.psfY, yLo - 1.0, yHi + 1.0, t.reachY());
    return t;
}

// Whether the product of two tables' coverage over a pixel centred at
// (x, y) has its centre's value as its mean, to within about 1e-3: each
// bends so little there that it is straight over the pixel (a straight
// stretch has its centre's value as its mean), and with a tilt, which links
// the two axes' positions within a pixel, their slopes are small too.
bool straightOverPixel(const AxisTable& tx, const AxisTable& ty, double x, double y, double tanTilt) {
    // A bend b per entry is a second derivative of b stepsPerPixel^2 per
    // pixel, which moves the mean over a reach r by about that times r^2 / 6.
    constexpr double maxBend = 2e-4;
    if (tx.values.empty() || ty.values.empty()) return true; // 0 all over the frame
    const double stretch = 1.0 + std::abs(tanTilt);
    if (tx.bend[tx.nearest(x)] > maxBend / (stretch * stretch) || ty.bend[ty.nearest(y)] > maxBend)
        return false;
    // The two positions' covariance over a pixel is tanTilt / 12.
    return tanTilt == 0.0 || std::abs(tx.slope(x) * ty.slope(y) * tanTilt) < 12e-3;
}

// One row of the turned scene: each pixel's label and bar coverage, the mean
// of its sub-samples; pixels whose sub-samples all lie off the label and the
// bars are left at 0 without sampling.
void turnedRow(const TurnedScene& t, int row, std::vector<double>& lab, std::vector<double>& bar) {
    // The sub-samples lie within 0.53 pixels of the pixel's centre.
    const double marginX = t.reachX(), marginY = t.reachY();
    constexpr double samples = subSamples * subSamples;
    // A step of cellSize along a row and down a column of the frame moves the
    // point across and down the bars by these.
    const Point alongRow = {cellSize * (t.turn.cosA - t.turn.sinA * t.tanTilt), -cellSize * t.turn.sinA};
    const Point downColumn = {cellSize * (t.turn.sinA + t.turn.cosA * t.tanTilt), cellSize * t.turn.cosA};
    for (size_t i = 0; i < lab.size(); ++i) {
        lab[i] = bar[i] = 0.0;
        const double x = static_cast<double>(i), y = row;
        const Point c = t.turn.back({x + 0.5, y + 0.5});
        const double cAcross = t.across(c);
        const bool nearLabel = t.labelX.near(cAcross, marginX) && t.labelY.near(c.y, marginY);
        const bool nearBars = t.barsX.near(cAcross, marginX) && t.barsY.near(c.y, marginY);
        if (!nearLabel && !nearBars) continue;
        if (straightOverPixel(t.labelX, t.labelY, cAcross, c.y, t.tanTilt) &&
            straightOverPixel(t.barsX, t.barsY, cAcross, c.y, t.tanTilt)) {
            lab[i] = t.labelX.at(cAcross) * t.labelY.at(c.y);
            bar[i] = t.barsX.at(cAcross) * t.barsY.at(c.y);
            continue;
        }
        const Point first = t.turn.back({x + 0.5 * cellSize, y + 0.5 * cellSize});
        double sumLab = 0.0, sumBar = 0.0;
        for (int b = 0; b < subSamples; ++b) {
            double across = t.across(first) + b * downColumn.x, down = first.y + b * downColumn.y;
            for (int a = 0; a < subSamples; ++a, across += alongRow.x, down += alongRow.y) {
                sumLab += t.labelX.at(across) * t.labelY.at(down);
                sumBar += t.barsX.at(across) * t.barsY.at(down);
            }
        }
        lab[i] = sumLab / samples;
        bar[i] = sumBar / samples;
    }
}

// Paints the frame row by row: `coverage(row, lab, bar)` gives each pixel's
// coverage by the label and by the bars, which mix the levels before the
// exposure.
template <class Coverage>
void paint(Frame& f, const RenderSettings& s, uint64_t seed, Coverage coverage) {
    const Rgb bgc = levelsFor(s.background, s.colour), lic = levelsFor(s.light, s.colour),
              dkc = levelsFor(s.dark, s.colour);
    const double bg[3] = {bgc.r, bgc.g, bgc.b};
    const double li[3] = {lic.r, lic.g, lic.b};
    const double dk[3] = {dkc.r, dkc.g, dkc.b};
    const Exposure exposure(s);
    std::vector<double> lab(f.width), bar(f.width);
    Random random(seed);
    const int nc = f.channels;
    double level[3];
    for (int j = 0; j < f.height; ++j) {
        coverage(j, lab, bar);
        uint8_t* out = f.pixels.data() + static_cast<size_t>(j) * f.width * nc;
        for (int i = 0; i < f.width; ++i) {
            for (int c = 0; c < nc; ++c)
                level[c] = bg[c] + (li[c] - bg[c]) * lab[i] - (li[c] - dk[c]) * bar[i];
            exposure.expose(level, i, j, nc, random, out + static_cast<size_t>(i) * nc);
        }
    }
}

// The unturned scene, exactly: each pixel's coverage along its row times
// that down its column.
void paintExact(Frame& f, const Scene& scene, const RenderSettings& s, uint64_t seed) {
    std::vector<double> barCol(f.height), labelCol(f.height);
    scene.psfY.sample(scene.barsY, 0.0, barCol);
    scene.psfY.sample(scene.labelY, 0.0, labelCol);
    std::vector<double> barRow(f.width), labelRow(f.width), scratch(f.width);
    bool rowsReady = false;
    paint(f, s, seed, [&](int j, std::vector<double>& lab, std::vector<double>& bar) {
        const bool onLabel = labelCol[j] > 0.0 || barCol[j] > 0.0;
        // Without a tilt every row has the same coverage.
        if (onLabel && (!rowsReady || scene.tanTilt != 0.0)) {
            rowCoverage(scene.bars, scene.label, scene.psfX, scene.tanTilt, scene.centre.y, j, barRow,
                        labelRow, scratch);
            rowsReady = true;
        }
        for (size_t i = 0; i < lab.size(); ++i) {
            lab[i] = onLabel ? labelRow[i] * labelCol[j] : 0.0;
            bar[i] = onLabel ? barRow[i] * barCol[j] : 0.0;
        }
    });
}
} // namespace

std::string checkSettings(const RenderSettings& s) {
    if (s.width < 1 || s.width > maxSide || s.height < 1 || s.height > maxSide)
        return "frame size must be 1 to " + std::to_string(maxSide) + " pixels a side";
    for (double v :
         {s.span,        s.moduleWidth, s.offsetX,   s.offsetY, s.barHeight,  s.blur,    s.inkSpread,
          s.noise,       s.gradientX,   s.gradientY, s.tilt,    s.curvature,  s.defocus, s.perspective,
          s.labelMargin, s.addOnGap,    s.glare,     s.glareX,  s.glareWidth, s.rotation})
        if (!finite(v)) return "settings must be finite numbers";
    if (s.moduleWidth < 0.0 || s.moduleWidth > 1000.0) return "module width must be 0 (unset) to 1000 pixels";
    if (s.moduleWidth == 0.0 && !(s.span > 0.0 && s.span <= 10.0)) return "span must be in (0, 10]";
    if (std::abs(s.offsetX) > 1e6 || std::abs(s.offsetY) > 1e6) return "offset must be within 1e6 pixels";
    if (!(s.barHeight > 0.0 && s.barHeight <= 10.0)) return "bar height must be in (0, 10] frame heights";
    if (!levelOk(s.dark) || !levelOk(s.light) || !levelOk(s.background)) return "levels must be 0 to 255";
    if (s.blur < 0.0 || s.blur > 50.0) return "blur must be 0 to 50 modules";
    if (s.defocus < 0.0 || s.defocus > 50.0) return "defocus must be 0 to 50 modules";
    if (!(s.inkSpread > -1.0 && s.inkSpread < 1.0)) return "ink spread must be in (-1, 1) modules";
    if (s.noise < 0.0 || s.noise > 255.0) return "noise must be 0 to 255";
    if (std::abs(s.gradientX) > 10.0 || std::abs(s.gradientY) > 10.0)
        return "gradient must be within [-10, 10]";
    if (std::abs(s.tilt) > 45.0) return "tilt must be within 45 degrees";
    if (s.curvature < 0.0 || s.curvature > 180.0) return "curvature must be 0 to 180 degrees";
    if (!(std::abs(s.perspective) < 1.0)) return "perspective must be within (-1, 1)";
    if (s.perspective != 0.0 && s.curvature != 0.0) return "perspective needs a flat symbol (curvature 0)";
    if (s.labelMargin > 1000.0)
        return "label margin must be at most 1000 modules (negative: the quiet zones)";
    if (!s.addOn.empty() && !addOnModules(s.addOn)) return "add-on must be empty or 2 or 5 digits";
    if (s.addOnGap < 1.0 || s.addOnGap > 100.0) return "add-on gap must be 1 to 100 modules";
    if (s.glare < 0.0 || s.glare > 1000.0) return "glare must be 0 to 1000 grey levels";
    if (std::abs(s.glareX) > 10.0) return "glare position must be within [-10, 10] frame widths";
    if (!(s.glareWidth > 0.0 && s.glareWidth <= 10.0)) return "glare width must be in (0, 10] frame widths";
    if (std::abs(s.rotation) > 1e6) return "rotation must be within a million degrees";
    return {};
}

std::optional<Frame> renderFrame(const Symbol& symbol, const RenderSettings& s, uint64_t seed,
                                 std::string* error) {
    std::string problem = checkSettings(s);
    if (problem.empty() && symbol.modules.empty()) problem = "the symbol has no modules";
    if (problem.empty() && (symbol.quietLeft < 0 || symbol.quietRight < 0)) problem = "negative quiet zone";
    if (!problem.empty()) {
        if (error) *error = problem;
        return std::nullopt;
    }

    const Placement place = placeSymbol(symbol, s);
    std::vector<uint8_t> addOn;
    if (!s.addOn.empty()) addOn = *addOnModules(s.addOn);
    const Scene scene = buildScene(symbol, addOn, place, s);
    Frame f = describeFrame(scene, place, s, addOn.size());
    const double turn = std::fmod(s.rotation, 360.0);
    if (turn == 0.0) {
        paintExact(f, scene, s, seed);
    } else {
        const Turn t = turnOf(scene.centre, turn);
        const TurnedScene tables = tabulateScene(scene, t, s.width, s.height);
        paint(f, s, seed, [&tables](int j, std::vector<double>& lab, std::vector<double>& bar) {
            turnedRow(tables, j, lab, bar);
        });
        turnGeometry(f, t, scene.tanTilt);
    }
    if (s.rotate180) rotate180(f);
    return f;
}

} // namespace synth
