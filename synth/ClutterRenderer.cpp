#include "synth/ClutterRenderer.h"

#include "synth/Canvas.h"
#include "synth/Exposure.h"
#include "synth/Random.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace synth {
namespace {

constexpr double pi = 3.14159265358979323846;
// Modules of an EAN-13 from its first bar to its last: the blur's unit.
constexpr double referenceModules = 95.0;

// The scene's levels: dark ink and stripes, light paper and labels, and the
// background around them.
struct Palette {
    Rgb dark, light, background;
};

Rgb mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b)};
}

// ---- text ----

// A stroke of `weight` pixels from a to b.
std::array<Point, 4> strokeQuad(Point a, Point b, double weight) {
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double nx = -(b.y - a.y) / len * 0.5 * weight, ny = (b.x - a.x) / len * 0.5 * weight;
    return {Point{a.x + nx, a.y + ny}, Point{b.x + nx, b.y + ny}, Point{b.x - nx, b.y - ny},
            Point{a.x - nx, a.y - ny}};
}

// One glyph-like mark in a box `width` wide on `baseline`: one to three
// strokes of `weight` pixels, up to the x-height (0.6 size), some up to an
// ascender (the full size) or down to a descender.
void glyph(Canvas& c, Random& r, double x, double baseline, double size, double width, double weight,
           const Rgb& ink) {
    double top = baseline - 0.6 * size, bottom = baseline;
    const double reach = r.uniform();
    if (reach < 0.25)
        top = baseline - size;
    else if (reach < 0.35)
        bottom = baseline + 0.3 * size;
    const int strokes = 1 + r.below(3);
    for (int k = 0; k < strokes; ++k) {
        switch (r.below(5)) {
        case 0: { // a stem anywhere across the box
            const double at = x + r.uniform(0.0, std::max(0.0, width - weight));
            paintRect(c, at, top, at + weight, bottom, ink);
            break;
        }
        case 1: { // a bar at the top, the middle or the bottom
            const double levels[3] = {top, 0.5 * (top + bottom - weight), bottom - weight};
            const double at = levels[r.below(3)];
            paintRect(c, x, at, x + width, at + weight, ink);
            break;
        }
        case 2: // a diagonal
            if (r.below(2))
                paintQuad(c, strokeQuad({x, bottom}, {x + width, top}, weight), ink);
            else
                paintQuad(c, strokeQuad({x, top}, {x + width, bottom}, weight), ink);
            break;
        case 3: { // a dot or a short dash
            const double w = weight * r.uniform(1.0, 2.5);
            const double at = r.uniform(top, bottom - weight);
            paintRect(c, x, at, x + w, at + weight, ink);
            break;
        }
        default: // the left stem
            paintRect(c, x, top, x + weight, bottom, ink);
            break;
        }
    }
}

// A line of words from `left` to a ragged end before `right`, its glyphs
// `size` pixels high under `top`.
void textLine(Canvas& c, Random& r, double left, double right, double top, double size, double weight,
              const Rgb& ink) {
    const double baseline = top + size;
    const double end = right - r.uniform(0.0, 0.35) * (right - left);
    double x = left;
    while (x < end) {
        const int letters = 1 + r.below(9);
        for (int k = 0; k < letters; ++k) {
            const double w = size * r.uniform(0.35, 0.75);
            if (x + w > end) return;
            glyph(c, r, x, baseline, size, w, weight, ink);
            x += w + size * r.uniform(0.08, 0.2);
        }
        x += size * r.uniform(0.3, 0.7);
    }
}

// A light page (the frame, or most of it) with paragraphs of text lines,
// each paragraph of its own size, weight and line spacing.
void drawText(Canvas& c, Random& r, const Palette& p) {
    double x0 = 0.0, y0 = 0.0, x1 = c.width, y1 = c.height;
    if (r.uniform() < 0.5) {
        const double w = r.uniform(0.5, 0.95) * c.width, h = r.uniform(0.5, 0.95) * c.height;
        x0 = r.uniform(0.0, c.width - w);
        y0 = r.uniform(0.0, c.height - h);
        x1 = x0 + w;
        y1 = y0 + h;
    }
    paintRect(c, x0, y0, x1, y1, p.light);
    const double margin = r.uniform(0.02, 0.08) * std::min(x1 - x0, y1 - y0);
    const double largest = std::max(6.0, 0.08 * c.height);
    for (double y = y0 + margin;;) {
        const double size = std::exp(r.uniform(std::log(5.0), std::log(largest)));
        const double weight = std::max(0.8, size * r.uniform(0.08, 0.16));
        const double spacing = size * r.uniform(1.3, 2.0);
        const int lines = 1 + r.below(5);
        for (int k = 0; k < lines; ++k, y += spacing) {
            if (y + 1.3 * size > y1 - margin) return;
            const double indent = k == 0 ? r.uniform(0.0, 4.0) * size : 0.0;
            textLine(c, r, x0 + margin + indent, x1 - margin, y, size, weight, p.dark);
        }
        y += size * r.uniform(0.5, 1.5);
    }
}

// ---- texture ----

// A value in [-1, 1) for lattice point (i, j), hashed with the seed.
double latticeValue(uint64_t seed, int64_t i, int64_t j) {
    uint64_t z = seed ^ (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(j) * 0xC2B2AE3D27D4EB4Full);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0;
}

// The lattice values, smoothly interpolated between the points.
double valueNoise(uint64_t seed, double x, double y) {
    const double fx = std::floor(x), fy = std::floor(y);
    const auto i = static_cast<int64_t>(fx), j = static_cast<int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0 - 2.0 * tx);
    ty = ty * ty * (3.0 - 2.0 * ty);
    const double top =
        latticeValue(seed, i, j) + tx * (latticeValue(seed, i + 1, j) - latticeValue(seed, i, j));
    const double bottom =
        latticeValue(seed, i, j + 1) + tx * (latticeValue(seed, i + 1, j + 1) - latticeValue(seed, i, j + 1));
    return top + ty * (bottom - top);
}

// Value noise summed over octaves: from `scale` pixels down to two, each
// octave half the scale of the one before and `persistence` of its weight.
struct Octaves {
    uint64_t seed = 0;
    double scale = 1.0;
    double persistence = 0.5;

    double at(double x, double y) const {
        double sum = 0.0, norm = 0.0, weight = 1.0;
        uint64_t layer = seed;
        for (double s = scale; s >= 2.0 || norm == 0.0; s *= 0.5, weight *= persistence, ++layer) {
            sum += weight * valueNoise(layer, x / s, y / s);
            norm += weight;
        }
        return sum / norm;
    }
};

// Smoothed noise of several scales, or grain along a direction (stripes of
// a random spacing, warped by noise stretched along them), over the frame
// or a patch, between a darkish and a lightish level.
void drawTexture(Canvas& c, Random& r, const Palette& p) {
    int x0 = 0, y0 = 0, x1 = c.width, y1 = c.height;
    if (r.uniform() < 0.5) {
        const int w = std::max(1, static_cast<int>(r.uniform(0.3, 0.9) * c.width));
        const int h = std::max(1, static_cast<int>(r.uniform(0.3, 0.9) * c.height));
        x0 = r.below(c.width - w + 1);
        y0 = r.below(c.height - h + 1);
        x1 = x0 + w;
        y1 = y0 + h;
    }
    const Rgb lo = mix(p.dark, p.background, r.uniform(0.0, 0.7));
    const Rgb hi = mix(p.light, p.background, r.uniform(0.0, 0.7));
    const Octaves noise{r.next(), r.uniform(0.05, 0.4) * std::max(c.width, c.height), r.uniform(0.55, 0.75)};
    const Octaves fine{r.next(), r.uniform(4.0, 16.0), 0.5};
    const bool grain = r.uniform() < 0.5;
    const double angle = r.uniform(0.0, pi), spacing = r.uniform(6.0, 40.0);
    const double warp = r.uniform(1.0, 4.0), stretch = r.uniform(4.0, 12.0), contrast = r.uniform(0.4, 1.0);
    const double ca = std::cos(angle), sa = std::sin(angle);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            double n = 0.0;
            if (grain) {
                const double along = ca * x + sa * y, across = -sa * x + ca * y;
                const double rings =
                    std::sin(2.0 * pi * (across / spacing + warp * noise.at(along / stretch, across)));
                n = 0.7 * rings + 0.5 * fine.at(x, y);
            } else {
                n = 1.6 * noise.at(x, y); // octaves of value noise stay mostly within +-0.6
            }
            setLevel(c, x, y, mix(lo, hi, std::clamp(0.5 + 0.5 * contrast * n, 0.0, 1.0)));
        }
}

// ---- stripes ----

// A light patch `across` x `along` pixels, turned `degrees` about `centre`,
// crossed by dark stripes of `period` pixels, `duty` of each period dark,
// starting `phase` pixels before its edge.
void stripePatch(Canvas& c, Point centre, double degrees, double across, double along, double period,
                 double duty, double phase, const Palette& p) {
    const double u0 = -0.5 * across, u1 = 0.5 * across, v0 = -0.5 * along, v1 = 0.5 * along;
    paintQuad(c, turnedRect(centre, degrees, u0, u1, v0, v1), p.light);
    for (double u = u0 - phase; u < u1; u += period) {
        const double a = std::max(u, u0), b = std::min(u + duty * period, u1);
        if (b > a) paintQuad(c, turnedRect(centre, degrees, a, b, v0, v1), p.dark);
    }
}

// One patch of stripes, or two to four of different periods.
void drawStripes(Canvas& c, Random& r, const Palette& p) {
    const int patches = r.uniform() < 0.5 ? 1 : 2 + r.below(3);
    const double side = std::min(c.width, c.height);
    for (int k = 0; k < patches; ++k) {
        const double period = std::exp(r.uniform(std::log(3.0), std::log(40.0)));
        const double duty = r.uniform(0.2, 0.8), phase = r.uniform(0.0, period);
        const Point centre{r.uniform(0.15, 0.85) * c.width, r.uniform(0.15, 0.85) * c.height};
        const double degrees = r.uniform(0.0, 180.0);
        const double across = r.uniform(0.2, 0.9) * side, along = r.uniform(0.2, 0.9) * side;
        stripePatch(c, centre, degrees, across, along, period, duty, phase, p);
    }
}

// ---- random bars ----

// The bars of randomBarWidths on a light label with margins, of a random unit
// width, height and direction, about a random point of the frame.
void drawRandomBars(Canvas& c, Random& r, const Palette& p) {
    const double unit = r.uniform(1.0, 5.0);
    const std::vector<int> widths = randomBarWidths(r);
    const double length = unit * std::accumulate(widths.begin(), widths.end(), 0);
    const double quiet = r.uniform(5.0, 12.0) * unit, above = r.uniform(2.0, 6.0) * unit;
    const double half = 0.5 * std::max(8.0, length * r.uniform(0.15, 0.7));
    const Point centre{r.uniform(0.2, 0.8) * c.width, r.uniform(0.2, 0.8) * c.height};
    const double degrees = r.uniform(0.0, 360.0);
    const double start = -0.5 * length;
    paintQuad(c, turnedRect(centre, degrees, start - quiet, -start + quiet, -half - above, half + above),
              p.light);
    double u = start;
    for (size_t k = 0; k < widths.size(); ++k) {
        const double w = widths[k] * unit;
        if (k % 2 == 0) paintQuad(c, turnedRect(centre, degrees, u, u + w, -half, half), p.dark);
        u += w;
    }
}

} // namespace

// 60 to 120 units (a little more to end on a bar), each element 1 to 4 units
// and no three in a row of one width: a guard pattern is three or five
// elements of one width, whatever the module.
std::vector<int> randomBarWidths(Random& r) {
    const int length = 60 + r.below(61);
    std::vector<int> widths;
    int sum = 0;
    while (sum < length || widths.size() % 2 == 0) {
        int w = 1 + r.below(4);
        const size_t n = widths.size();
        while (n >= 2 && widths[n - 1] == w && widths[n - 2] == w) w = 1 + r.below(4);
        widths.push_back(w);
        sum += w;
    }
    return widths;
}

const char* clutterName(Clutter kind) {
    switch (kind) {
    case Clutter::Text:
        return "text";
    case Clutter::Texture:
        return "texture";
    case Clutter::Stripes:
        return "stripes";
    case Clutter::RandomBars:
        return "random-bars";
    }
    return "?";
}

std::optional<Clutter> parseClutter(std::string_view name) {
    for (Clutter kind : clutterKinds)
        if (name == clutterName(kind)) return kind;
    return std::nullopt;
}

std::optional<Frame> renderClutter(Clutter kind, const RenderSettings& settings, uint64_t seed,
                                   std::string* error) {
    std::string problem = checkSettings(settings);
    if (problem.empty() && !parseClutter(clutterName(kind))) problem = "unknown kind of scene";
    if (!problem.empty()) {
        if (error) *error = problem;
        return std::nullopt;
    }
    // The scene takes no turn, so the glare needs no mirroring.
    RenderSettings s = settings;
    s.rotate180 = false;

    Random random(seed);
    Canvas canvas = makeCanvas(s.width, s.height, s.colour, s.background);
    const Palette palette{s.dark, s.light, s.background};
    switch (kind) {
    case Clutter::Text:
        drawText(canvas, random, palette);
        break;
    case Clutter::Texture:
        drawTexture(canvas, random, palette);
        break;
    case Clutter::Stripes:
        drawStripes(canvas, random, palette);
        break;
    case Clutter::RandomBars:
        drawRandomBars(canvas, random, palette);
        break;
    }
    Frame f;
    f.moduleWidth = s.moduleWidth > 0.0 ? s.moduleWidth : s.span * s.width / referenceModules;
    f.blurSigma = std::hypot(s.blur, s.defocus) * f.moduleWidth;
    blurCanvas(canvas, f.blurSigma);

    f.width = s.width;
    f.height = s.height;
    f.channels = canvas.channels;
    f.pixels.resize(canvas.levels.size());
    const Exposure exposure(s);
    const size_t nc = static_cast<size_t>(f.channels);
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * f.width + x) * nc;
            const double level[3] = {canvas.levels[at], nc == 3 ? canvas.levels[at + 1] : 0.0,
                                     nc == 3 ? canvas.levels[at + 2] : 0.0};
            exposure.expose(level, x, y, f.channels, random, f.pixels.data() + at);
        }
    return f;
}

} // namespace synth
