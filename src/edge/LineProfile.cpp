#include "edge/LineProfile.h"

#include <algorithm>
#include <cmath>

namespace vexo::edge {

namespace {

constexpr int kMaxAcross = 15;
// Farther end points than this (in pixels) are not taken: a float there no
// longer places a line to a pixel.
constexpr float kMaxCoordinate = 16777216.0f;

bool usable(float c) {
    return std::fabs(c) <= kMaxCoordinate;
}

int clampAcross(int across) {
    return std::clamp(across, 1, kMaxAcross);
}

// Row r read at x0 + fx, between pixels x0 and x1.
inline float rowRead(const uint8_t* r, int x0, int x1, float fx) {
    return r[x0] + fx * (r[x1] - r[x0]);
}

// Where a coordinate falls between pixels: the clamped coordinate's pixel
// (c0), the next one (c1, the last pixel at the far end) and the fraction.
struct Between {
    int c0, c1;
    float f;
};

inline Between between(double c, int size) {
    c = std::clamp(c, 0.0, double(size - 1));
    const int c0 = int(c);
    return {c0, std::min(c0 + 1, size - 1), float(c - c0)};
}

inline const uint8_t* rowOf(const GreyView& image, int y) {
    return image.data + std::ptrdiff_t(y) * image.stride;
}

// Bilinear read at a point inside [0, width - 1] x [0, height - 1].
inline float bilinear(const GreyView& image, double x, double y) {
    x = std::clamp(x, 0.0, double(image.width - 1));
    y = std::clamp(y, 0.0, double(image.height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
    const float fx = float(x - x0), fy = float(y - y0);
    const float top = rowRead(rowOf(image, y0), x0, x1, fx);
    const float bottom = rowRead(rowOf(image, y1), x0, x1, fx);
    return top + fy * (bottom - top);
}

inline bool inside(const GreyView& image, double x, double y) {
    return x >= 0.0 && y >= 0.0 && x <= image.width - 1 && y <= image.height - 1;
}

// Clips the segment from (ax, ay) to (ax + dx, ay + dy) to the image's pixel
// centres.
bool clip(const GreyView& image, double ax, double ay, double dx, double dy, double& t0, double& t1) {
    return clipSegment(ax, ay, dx, dy, image.width - 1, image.height - 1, t0, t1);
}

// The reads across a line of direction (ux, uy): read j lies off[j] pixels
// to the line's left, at (cx - offX[j], cy + offY[j]) from its centre.
struct Across {
    int count;
    double off[kMaxAcross], offX[kMaxAcross], offY[kMaxAcross];

    Across(int n, double ux, double uy) : count(n) {
        for (int j = 0; j < n; ++j) {
            off[j] = j - 0.5 * (n - 1);
            offX[j] = off[j] * uy;
            offY[j] = off[j] * ux;
        }
    }
};

// The mean of a sample's reads; the read at the centre when none lay
// inside the image.
float meanOf(const GreyView& image, float sum, int reads, double cx, double cy) {
    return reads > 0 ? sum / float(reads) : bilinear(image, cx, cy);
}

// The samples of a line at any angle: each read bilinear. The centre read
// is inside by the clipping (up to rounding, which the read clamps away);
// the others may not be.
void sampleAnyAngle(const GreyView& image, double sx, double sy, double ux, double uy, const Across& a,
                    int count, float* out) {
    for (int i = 0; i < count; ++i) {
        const double cx = sx + i * ux, cy = sy + i * uy;
        float sum = 0.0f;
        int reads = 0;
        for (int j = 0; j < a.count; ++j) {
            const double px = cx - a.offX[j], py = cy + a.offY[j];
            if (a.off[j] != 0.0 && !inside(image, px, py)) continue;
            sum += bilinear(image, px, py);
            ++reads;
        }
        out[i] = meanOf(image, sum, reads, cx, cy);
    }
}

// A level line (uy = 0, so ux = +-1): the reads across it lie on rows of
// their own whatever the sample, and all of a sample's reads at one x (the
// line's: offX is a zero). Each row's place, fraction and whether it lies
// inside are found once; a row at a whole y needs no second row, as the
// bilinear read then is the first row's to the bit.
void sampleLevel(const GreyView& image, double sx, double sy, double ux, double uy, const Across& a,
                 int count, float* out) {
    struct Row {
        const uint8_t *r0, *r1;
        float fy;
        bool in;
    } rows[kMaxAcross];
    const double cy = sy + 0.0 * uy;
    for (int j = 0; j < a.count; ++j) {
        const double py = cy + a.offY[j];
        const Between by = between(py, image.height);
        rows[j] = {rowOf(image, by.c0), rowOf(image, by.c1), by.f,
                   a.off[j] == 0.0 || (py >= 0.0 && py <= image.height - 1)};
    }
    for (int i = 0; i < count; ++i) {
        const double cx = sx + i * ux;
        const bool xIn = cx >= 0.0 && cx <= image.width - 1;
        const Between bx = between(cx, image.width);
        float sum = 0.0f;
        int reads = 0;
        for (int j = 0; j < a.count; ++j) {
            const Row& row = rows[j];
            if (a.off[j] != 0.0 && !(xIn && row.in)) continue;
            const float top = rowRead(row.r0, bx.c0, bx.c1, bx.f);
            sum += row.fy == 0.0f ? top : top + row.fy * (rowRead(row.r1, bx.c0, bx.c1, bx.f) - top);
            ++reads;
        }
        out[i] = meanOf(image, sum, reads, cx, sy + i * uy);
    }
}

// An upright line (ux = 0, so uy = +-1): the reads across it lie on columns
// of their own, and all of a sample's reads on one row (offY is a zero).
void sampleUpright(const GreyView& image, double sx, double sy, double ux, double uy, const Across& a,
                   int count, float* out) {
    struct Column {
        Between x;
        bool in;
    } columns[kMaxAcross];
    const double cx = sx + 0.0 * ux;
    for (int j = 0; j < a.count; ++j) {
        const double px = cx - a.offX[j];
        columns[j] = {between(px, image.width), a.off[j] == 0.0 || (px >= 0.0 && px <= image.width - 1)};
    }
    for (int i = 0; i < count; ++i) {
        const double cy = sy + i * uy;
        const bool yIn = cy >= 0.0 && cy <= image.height - 1;
        const Between by = between(cy, image.height);
        const uint8_t* r0 = rowOf(image, by.c0);
        const uint8_t* r1 = rowOf(image, by.c1);
        float sum = 0.0f;
        int reads = 0;
        for (int j = 0; j < a.count; ++j) {
            const Column& c = columns[j];
            if (a.off[j] != 0.0 && !(yIn && c.in)) continue;
            const float top = rowRead(r0, c.x.c0, c.x.c1, c.x.f);
            sum += by.f == 0.0f ? top : top + by.f * (rowRead(r1, c.x.c0, c.x.c1, c.x.f) - top);
            ++reads;
        }
        out[i] = meanOf(image, sum, reads, cx, cy);
    }
}

} // namespace

bool GreyView::valid() const {
    return data && width > 0 && height > 0 && (stride >= width || -stride >= width);
}

bool clipSegment(double ax, double ay, double dx, double dy, double xMax, double yMax, double& t0, double& t1) {
    t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax, xMax - ax, ay, yMax - ay};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    return t0 <= t1;
}

SampledLine sampleLine(const GreyView& image, float ax, float ay, float bx, float by, int across,
                       std::vector<float>& out) {
    out.clear();
    SampledLine line;
    if (!image.valid() || !usable(ax) || !usable(ay) || !usable(bx) || !usable(by)) return line;
    const double dx = double(bx) - ax, dy = double(by) - ay;
    const double length = std::hypot(dx, dy);
    double t0 = 0.0, t1 = 0.0;
    if (!clip(image, ax, ay, dx, dy, t0, t1)) return line;
    const double sx = ax + t0 * dx, sy = ay + t0 * dy;
    const double span = (t1 - t0) * length;
    // One pixel steps along the line; a point for a segment of no length.
    const double ux = length > 0.0 ? dx / length : 1.0, uy = length > 0.0 ? dy / length : 0.0;
    const int count = int(std::floor(span)) + 1;
    const Across reads(clampAcross(across), ux, uy);
    out.resize(std::size_t(count));
    float* samples = out.data();
    if (uy == 0.0)
        sampleLevel(image, sx, sy, ux, uy, reads, count, samples);
    else if (ux == 0.0)
        sampleUpright(image, sx, sy, ux, uy, reads, count, samples);
    else
        sampleAnyAngle(image, sx, sy, ux, uy, reads, count, samples);
    line.x0 = float(sx), line.y0 = float(sy), line.dx = float(ux), line.dy = float(uy);
    line.count = count;
    return line;
}

SampledLine sampleRow(const GreyView& image, int y, int across, std::vector<float>& out) {
    out.clear();
    SampledLine line;
    if (!image.valid() || y < 0 || y >= image.height) return line;
    across = clampAcross(across);
    const int lo = std::max(0, y - (across - 1) / 2), hi = std::min(image.height - 1, y + across / 2);
    // Sums of at most 15 levels are whole numbers below 2^24, which a float
    // holds exactly: summed as integers they are the float sums to the bit.
    // A stretch of the row at a time, in a buffer on the stack (whole
    // stretches with a fixed count, which the compiler does in vectors).
    out.resize(std::size_t(image.width));
    const float scale = 1.0f / float(hi - lo + 1);
    constexpr int kStretch = 16;
    const auto stretch = [&](int x0, int n) {
        int sums[kStretch] = {};
        for (int r = lo; r <= hi; ++r) {
            const uint8_t* row = rowOf(image, r) + x0;
            for (int x = 0; x < n; ++x) sums[x] += row[x];
        }
        for (int x = 0; x < n; ++x) out[std::size_t(x0 + x)] = float(sums[x]) * scale;
    };
    int x0 = 0;
    for (; x0 + kStretch <= image.width; x0 += kStretch) stretch(x0, kStretch);
    if (x0 < image.width) stretch(x0, image.width - x0);
    line.x0 = 0.0f, line.y0 = float(y), line.dx = 1.0f, line.dy = 0.0f;
    line.count = image.width;
    return line;
}

SampledLine sampleColumn(const GreyView& image, int x, int across, std::vector<float>& out) {
    out.clear();
    SampledLine line;
    if (!image.valid() || x < 0 || x >= image.width) return line;
    across = clampAcross(across);
    const int lo = std::max(0, x - (across - 1) / 2), hi = std::min(image.width - 1, x + across / 2);
    out.resize(std::size_t(image.height));
    const float scale = 1.0f / float(hi - lo + 1);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = rowOf(image, y);
        int sum = 0; // whole numbers: the float sum to the bit
        for (int c = lo; c <= hi; ++c) sum += row[c];
        out[std::size_t(y)] = float(sum) * scale;
    }
    line.x0 = float(x), line.y0 = 0.0f, line.dx = 0.0f, line.dy = 1.0f;
    line.count = image.height;
    return line;
}

} // namespace vexo::edge
