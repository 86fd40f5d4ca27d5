#include "synth/FrameRenderer.h"

#include "synth/EdgeProfile.h"
#include "synth/Random.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxSide = 8192;
// The label reaches this many modules above and below the bars.
constexpr double kLabelMarginModules = 5.0;

bool finite(double v) {
    return std::isfinite(v);
}

bool levelOk(const Rgb& c) {
    for (double v : {c.r, c.g, c.b})
        if (!(v >= 0.0 && v <= 255.0)) return false;
    return true;
}

double luminance(const Rgb& c) {
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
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
        double a = std::clamp(s * anglePerModule, -0.5 * kPi, 0.5 * kPi); // the far side is hidden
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
    double theta = s.curvature * kPi / 180.0;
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
        right = start + static_cast<double>(addOn.size()) + kAddOnQuietRight;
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
    void sample(const EdgeProfile& profile, double x0, std::vector<double>& out) const {
        if (table)
            profile.sample(x0, 1.0, 1.0, *table, out);
        else
            profile.sample(x0, 1.0, 1.0, spread.parts.front().sigma, out);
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

uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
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
}

// The mean over each pixel column of the glare band, in grey levels.
std::vector<double> glareColumns(const RenderSettings& s) {
    std::vector<double> g(static_cast<size_t>(s.width), 0.0);
    const double sigma = s.glareWidth * s.width;
    // In the scene before any turn, where the finished frame has it at glareX.
    const double centre = (s.rotate180 ? 1.0 - s.glareX : s.glareX) * s.width;
    const double invSqrt2 = 1.0 / std::sqrt(2.0);
    auto cdf = [&](double x) { return 0.5 * std::erfc(-(x - centre) / sigma * invSqrt2); };
    const double area = sigma * std::sqrt(2.0 * kPi); // of the unit-peak profile
    for (int i = 0; i < s.width; ++i) g[i] = s.glare * area * (cdf(i + 1.0) - cdf(i));
    return g;
}

} // namespace

std::string checkSettings(const RenderSettings& s) {
    if (s.width < 1 || s.width > kMaxSide || s.height < 1 || s.height > kMaxSide)
        return "frame size must be 1 to " + std::to_string(kMaxSide) + " pixels a side";
    for (double v : {s.span, s.moduleWidth, s.offsetX, s.offsetY, s.barHeight, s.blur, s.inkSpread, s.noise,
                     s.gradientX, s.gradientY, s.tilt, s.curvature, s.defocus, s.perspective, s.labelMargin,
                     s.addOnGap, s.glare, s.glareX, s.glareWidth})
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
    EdgeProfile bars, label;
    buildProfiles(symbol, addOn, place, s, bars, label);

    const double tiltRad = s.tilt * kPi / 180.0;
    const double tanTilt = std::tan(tiltRad);
    const double sigma = s.blur * place.moduleWidth;
    const double defocusSigma = s.defocus * place.moduleWidth;
    // Edges tilted by theta are spread over sigma / cos(theta) along a row
    // (the defocus disk is round, so its line-spread stretches alike).
    const double cosTilt = std::cos(tiltRad);
    const AxisBlur psfY(defocusSigma, sigma);
    const AxisBlur psfX(defocusSigma / cosTilt, sigma / cosTilt);
    const double centreY = 0.5 * s.height + s.offsetY;
    const double barHalf = 0.5 * s.barHeight * s.height;
    const double labelHalf = barHalf + kLabelMarginModules * place.moduleWidth;

    Frame f;
    f.width = s.width;
    f.height = s.height;
    f.channels = s.colour ? 3 : 1;
    f.pixels.resize(static_cast<size_t>(f.width) * f.height * f.channels);
    f.symbolLeft = place.x(0.0);
    f.symbolRight = place.x(place.modules);
    f.symbolTop = centreY - barHalf;
    f.symbolBottom = centreY + barHalf;
    f.centreY = centreY;
    f.moduleWidth = place.moduleWidth;
    f.blurSigma = s.defocus > 0.0 ? std::hypot(s.blur, s.defocus) * place.moduleWidth : sigma;
    f.defocusRadius = psfY.spread.radius;
    if (!addOn.empty()) {
        f.addOnLeft = place.x(place.modules + s.addOnGap);
        f.addOnRight = place.x(place.modules + s.addOnGap + static_cast<double>(addOn.size()));
    }

    // Vertical coverage of the bars and of the label, row by row.
    std::vector<double> barCol(f.height), labelCol(f.height);
    {
        EdgeProfile barsY, labelY;
        barsY.addDark(f.symbolTop, f.symbolBottom);
        labelY.addDark(centreY - labelHalf, centreY + labelHalf);
        psfY.sample(barsY, 0.0, barCol);
        psfY.sample(labelY, 0.0, labelCol);
    }

    std::vector<Rgb> levels = {s.background, s.light, s.dark};
    if (!s.colour)
        for (auto& c : levels) c.r = c.g = c.b = luminance(c);
    const double bg[3] = {levels[0].r, levels[0].g, levels[0].b};
    const double li[3] = {levels[1].r, levels[1].g, levels[1].b};
    const double dk[3] = {levels[2].r, levels[2].g, levels[2].b};

    const std::vector<double> glare = s.glare > 0.0 ? glareColumns(s) : std::vector<double>();
    std::vector<double> barRow(f.width), labelRow(f.width), scratch(f.width);
    bool rowsReady = false;
    Random random(seed);
    const int nc = f.channels;
    for (int j = 0; j < f.height; ++j) {
        const bool onLabel = labelCol[j] > 0.0 || barCol[j] > 0.0;
        if (onLabel && (!rowsReady || tanTilt != 0.0)) {
            rowCoverage(bars, label, psfX, tanTilt, centreY, j, barRow, labelRow, scratch);
            rowsReady = true;
        }
        const double gy = s.gradientY * ((j + 0.5) / s.height - 0.5);
        uint8_t* out = f.pixels.data() + static_cast<size_t>(j) * f.width * nc;
        for (int i = 0; i < f.width; ++i) {
            const double lab = onLabel ? labelRow[i] * labelCol[j] : 0.0;
            const double bar = onLabel ? barRow[i] * barCol[j] : 0.0;
            const double illum = std::max(0.0, 1.0 + s.gradientX * ((i + 0.5) / s.width - 0.5) + gy);
            for (int c = 0; c < nc; ++c) {
                double v = bg[c] + (li[c] - bg[c]) * lab - (li[c] - dk[c]) * bar;
                v *= illum;
                if (!glare.empty()) v += glare[i];
                if (s.noise > 0.0) v += s.noise * random.gaussian();
                out[i * nc + c] = toByte(v);
            }
        }
    }
    if (s.rotate180) rotate180(f);
    return f;
}

} // namespace synth
