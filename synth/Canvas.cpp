#include "synth/Canvas.h"

#include "synth/Exposure.h"

#include <algorithm>
#include <cmath>

namespace synth {
namespace {

constexpr double pi = 3.14159265358979323846;
// Beyond this sigma, in pixels, three box blurs stand for the Gaussian.
constexpr double maxKernelSigma = 3.0;

// Mixes `colour` into pixel (x, y) by `coverage`.
void blend(Canvas& c, int x, int y, const Rgb& colour, double coverage) {
    float* p = c.levels.data() + (static_cast<size_t>(y) * c.width + x) * c.channels;
    const double v[3] = {colour.r, colour.g, colour.b};
    for (int k = 0; k < c.channels; ++k) p[k] = static_cast<float>(p[k] + coverage * (v[k] - p[k]));
}

// floor(v) or ceil(v), clamped to [lo, hi] before it becomes an int.
int floorIn(double v, int lo, int hi) {
    return static_cast<int>(std::clamp(std::floor(v), static_cast<double>(lo), static_cast<double>(hi)));
}
int ceilIn(double v, int lo, int hi) {
    return static_cast<int>(std::clamp(std::ceil(v), static_cast<double>(lo), static_cast<double>(hi)));
}

// The overlap of [a, b) with the unit cell from i.
double overlap(double a, double b, int i) {
    return std::max(0.0, std::min(b, i + 1.0) - std::max(a, static_cast<double>(i)));
}

// A side of a convex quadrilateral: inside(p) is the signed distance of p
// from it, positive inwards.
// A side of no length is always inside.
struct Side {
    double nx = 0.0, ny = 0.0, c = HUGE_VAL;
    double inside(double x, double y) const { return nx * x + ny * y + c; }
};

// The x range that the quadrilateral covers within the rows [y0, y1].
std::pair<double, double> rowSpan(const std::array<Point, 4>& q, double y0, double y1) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t k = 0; k < 4; ++k) {
        const Point a = q[k], b = q[(k + 1) % 4];
        const double top = std::max(y0, std::min(a.y, b.y)), bottom = std::min(y1, std::max(a.y, b.y));
        if (top > bottom) continue;
        for (double y : {top, bottom}) {
            const double x = a.y == b.y ? a.x : a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
            lo = std::min({lo, x, a.y == b.y ? b.x : x});
            hi = std::max({hi, x, a.y == b.y ? b.x : x});
        }
    }
    return {lo, hi};
}

// Gaussian weights for offsets -r .. r, each the kernel's integral over its pixel.
std::vector<double> kernel(double sigma) {
    const int r = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> w(static_cast<size_t>(2 * r + 1));
    auto cdf = [sigma](double x) { return 0.5 * std::erfc(-x / (sigma * std::sqrt(2.0))); };
    double sum = 0.0;
    for (int k = -r; k <= r; ++k) sum += w[static_cast<size_t>(k + r)] = cdf(k + 0.5) - cdf(k - 0.5);
    for (double& v : w) v /= sum;
    return w;
}

// The blurs below act on `length` items of `lane` values each, item i at
// data[i * lane]: every value is blurred with the same value of the other
// items, the first and last items extended beyond the ends.

// Convolved with the weights (centred).
void convolveItems(std::vector<double>& data, int length, size_t lane, const std::vector<double>& w,
                   std::vector<double>& out) {
    const int r = static_cast<int>(w.size() / 2);
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length * lane), 0.0);
    for (int i = 0; i < length; ++i) {
        double* o = out.data() + static_cast<size_t>(i) * lane;
        for (int k = -r; k <= r; ++k) {
            const double* in = data.data() + static_cast<size_t>(std::clamp(i + k, 0, length - 1)) * lane;
            const double weight = w[static_cast<size_t>(k + r)];
            for (size_t v = 0; v < lane; ++v) o[v] += weight * in[v];
        }
    }
    data.swap(out);
}

// Averaged over windows of 2 r + 1 items, by a running sum.
void boxItems(std::vector<double>& data, int length, size_t lane, int r, std::vector<double>& out) {
    std::vector<double> sum(lane, 0.0);
    auto item = [&](int i) { return data.data() + static_cast<size_t>(std::clamp(i, 0, length - 1)) * lane; };
    for (int k = -r; k <= r; ++k)
        for (size_t v = 0; v < lane; ++v) sum[v] += item(k)[v];
    const double scale = 1.0 / (2 * r + 1);
    for (int i = 0; i < length; ++i) {
        double* o = out.data() + static_cast<size_t>(i) * lane;
        const double *enter = item(i + r + 1), *leave = item(i - r);
        for (size_t v = 0; v < lane; ++v) {
            o[v] = sum[v] * scale;
            sum[v] += enter[v] - leave[v];
        }
    }
    data.swap(out);
}

// The radii of three boxes whose variances add up to sigma^2 as nearly as
// odd widths allow.
std::array<int, 3> boxRadii(double sigma) {
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int m = static_cast<int>(std::lround(
        (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0)));
    std::array<int, 3> radii{};
    for (int k = 0; k < 3; ++k) radii[static_cast<size_t>(k)] = ((k < m ? lower : lower + 2) - 1) / 2;
    return radii;
}

// Runs `blur(items, length, lane, scratch)` along the rows (items = pixels)
// and then down the columns, a block of columns at a time (items = rows of
// the block), so that it reads memory in order.
template <class Blur>
void blurBothAxes(Canvas& c, Blur blur) {
    const size_t nc = static_cast<size_t>(c.channels), rowValues = nc * static_cast<size_t>(c.width);
    std::vector<double> items(rowValues), scratch(rowValues);
    for (int y = 0; y < c.height; ++y) {
        float* row = c.levels.data() + static_cast<size_t>(y) * rowValues;
        std::copy(row, row + rowValues, items.begin());
        blur(items, c.width, nc, scratch);
        std::copy(items.begin(), items.end(), row);
    }
    constexpr size_t block = 1024;
    items.resize(block * static_cast<size_t>(c.height));
    scratch.resize(items.size());
    for (size_t first = 0; first < rowValues; first += block) {
        const size_t lane = std::min(block, rowValues - first);
        for (int y = 0; y < c.height; ++y) {
            const float* in = c.levels.data() + static_cast<size_t>(y) * rowValues + first;
            std::copy(in, in + lane,
                      items.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(y) * lane));
        }
        blur(items, c.height, lane, scratch);
        for (int y = 0; y < c.height; ++y) {
            const double* out = items.data() + static_cast<size_t>(y) * lane;
            std::copy(out, out + lane, c.levels.data() + static_cast<size_t>(y) * rowValues + first);
        }
    }
}

} // namespace

Canvas makeCanvas(int width, int height, bool colour, const Rgb& fill) {
    Canvas c;
    c.width = width;
    c.height = height;
    c.channels = colour ? 3 : 1;
    const Rgb f = levelsFor(fill, colour);
    c.levels.resize(static_cast<size_t>(width) * height * c.channels);
    for (size_t i = 0; i < c.levels.size(); i += static_cast<size_t>(c.channels)) {
        c.levels[i] = static_cast<float>(f.r);
        if (colour) {
            c.levels[i + 1] = static_cast<float>(f.g);
            c.levels[i + 2] = static_cast<float>(f.b);
        }
    }
    return c;
}

void setLevel(Canvas& c, int x, int y, const Rgb& colour) {
    blend(c, x, y, levelsFor(colour, c.channels == 3), 1.0);
}

void paintRect(Canvas& c, double x0, double y0, double x1, double y1, const Rgb& colour) {
    const Rgb v = levelsFor(colour, c.channels == 3);
    const int i0 = floorIn(x0, 0, c.width), i1 = ceilIn(x1, 0, c.width);
    const int j0 = floorIn(y0, 0, c.height), j1 = ceilIn(y1, 0, c.height);
    for (int j = j0; j < j1; ++j) {
        const double fy = overlap(y0, y1, j);
        for (int i = i0; i < i1; ++i) blend(c, i, j, v, fy * overlap(x0, x1, i));
    }
}

void paintQuad(Canvas& c, const std::array<Point, 4>& q, const Rgb& colour) {
    double area2 = 0.0;
    for (size_t k = 0; k < 4; ++k) area2 += q[k].x * q[(k + 1) % 4].y - q[(k + 1) % 4].x * q[k].y;
    if (!(std::abs(area2) > 1e-12)) return;
    std::array<Side, 4> sides;
    for (size_t k = 0; k < 4; ++k) {
        const Point a = q[k], b = q[(k + 1) % 4];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        if (len == 0.0) continue; // a side of no length bounds nothing
        const double s = (area2 > 0.0 ? 1.0 : -1.0) / len;
        sides[k] = {-(b.y - a.y) * s, (b.x - a.x) * s, ((b.y - a.y) * a.x - (b.x - a.x) * a.y) * s};
    }
    auto minInside = [&sides](double x, double y) {
        double d = HUGE_VAL;
        for (const Side& s : sides) d = std::min(d, s.inside(x, y));
        return d;
    };
    const Rgb v = levelsFor(colour, c.channels == 3);
    const double halfDiagonal = 0.5 * std::sqrt(2.0);
    const auto [top, bottom] = std::minmax({q[0].y, q[1].y, q[2].y, q[3].y});
    const int j0 = floorIn(top, 0, c.height), j1 = ceilIn(bottom, 0, c.height);
    for (int j = j0; j < j1; ++j) {
        const auto [lo, hi] = rowSpan(q, j, j + 1.0);
        if (lo > hi) continue;
        const int i0 = floorIn(lo, 0, c.width), i1 = ceilIn(hi, 0, c.width);
        for (int i = i0; i < i1; ++i) {
            const double d = minInside(i + 0.5, j + 0.5);
            if (d <= -halfDiagonal) continue;
            if (d >= halfDiagonal) {
                blend(c, i, j, v, 1.0);
                continue;
            }
            int in = 0;
            for (int b = 0; b < 4; ++b)
                for (int a = 0; a < 4; ++a) in += minInside(i + (a + 0.5) / 4, j + (b + 0.5) / 4) > 0.0;
            if (in > 0) blend(c, i, j, v, in / 16.0);
        }
    }
}

std::array<Point, 4> turnedRect(Point centre, double degrees, double u0, double u1, double v0, double v1) {
    const double a = degrees * pi / 180.0, ca = std::cos(a), sa = std::sin(a);
    auto at = [&](double u, double v) {
        return Point{centre.x + ca * u - sa * v, centre.y + sa * u + ca * v};
    };
    return {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)};
}

void blurCanvas(Canvas& c, double sigma) {
    if (!(sigma > 0.0)) return;
    if (sigma <= maxKernelSigma) {
        const std::vector<double> w = kernel(sigma);
        blurBothAxes(c,
                     [&w](std::vector<double>& items, int length, size_t lane, std::vector<double>& scratch) {
                         convolveItems(items, length, lane, w, scratch);
                     });
        return;
    }
    const std::array<int, 3> radii = boxRadii(sigma);
    blurBothAxes(c,
                 [&radii](std::vector<double>& items, int length, size_t lane, std::vector<double>& scratch) {
                     for (int r : radii) boxItems(items, length, lane, r, scratch);
                 });
}

} // namespace synth
