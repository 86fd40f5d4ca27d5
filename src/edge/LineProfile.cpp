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

// Bilinear read at a point inside [0, width - 1] x [0, height - 1].
float bilinear(const GreyView& image, double x, double y) {
    x = std::clamp(x, 0.0, double(image.width - 1));
    y = std::clamp(y, 0.0, double(image.height - 1));
    const int x0 = int(x), y0 = int(y);
    const int x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
    const float fx = float(x - x0), fy = float(y - y0);
    const uint8_t* r0 = image.data + std::ptrdiff_t(y0) * image.stride;
    const uint8_t* r1 = image.data + std::ptrdiff_t(y1) * image.stride;
    const float top = r0[x0] + fx * (r0[x1] - r0[x0]);
    const float bottom = r1[x0] + fx * (r1[x1] - r1[x0]);
    return top + fy * (bottom - top);
}

bool inside(const GreyView& image, double x, double y) {
    return x >= 0.0 && y >= 0.0 && x <= image.width - 1 && y <= image.height - 1;
}

// Clips the segment from (ax, ay) to (ax + dx, ay + dy) to the image's pixel
// centres: the parameters [t0, t1] of the part inside (Liang-Barsky).
bool clip(const GreyView& image, double ax, double ay, double dx, double dy, double& t0, double& t1) {
    t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax, image.width - 1 - ax, ay, image.height - 1 - ay};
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

} // namespace

bool GreyView::valid() const {
    return data && width > 0 && height > 0 && (stride >= width || -stride >= width);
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
    across = clampAcross(across);
    out.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double cx = sx + i * ux, cy = sy + i * uy;
        float sum = 0.0f;
        int reads = 0;
        for (int j = 0; j < across; ++j) {
            const double off = j - 0.5 * (across - 1);
            const double px = cx - off * uy, py = cy + off * ux;
            // The centre read is inside by the clipping (up to rounding,
            // which the read clamps away); the others may not be.
            if (off != 0.0 && !inside(image, px, py)) continue;
            sum += bilinear(image, px, py);
            ++reads;
        }
        out[std::size_t(i)] = reads > 0 ? sum / float(reads) : bilinear(image, cx, cy);
    }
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
    out.assign(std::size_t(image.width), 0.0f);
    for (int r = lo; r <= hi; ++r) {
        const uint8_t* row = image.data + std::ptrdiff_t(r) * image.stride;
        for (int x = 0; x < image.width; ++x) out[std::size_t(x)] += row[x];
    }
    const float scale = 1.0f / float(hi - lo + 1);
    for (float& v : out) v *= scale;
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
        const uint8_t* row = image.data + std::ptrdiff_t(y) * image.stride;
        float sum = 0.0f;
        for (int c = lo; c <= hi; ++c) sum += row[c];
        out[std::size_t(y)] = sum * scale;
    }
    line.x0 = float(x), line.y0 = 0.0f, line.dx = 0.0f, line.dy = 1.0f;
    line.count = image.height;
    return line;
}

} // namespace vexo::edge
