/*
 * Resamples a tilted or cylinder-wrapped strip of a frame into an upright, packed byte image. Both
 * cutBand forms map each output pixel to a frame point through BandGeometry and blend the four
 * pixels round it. The warped form first bends the column coordinate through a CylinderWarp built
 * beforehand by cylinderWarp; the plain form steps along the row.
 */
#include "locate/BandCut.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

// The frame at (x, y), pixel-centre coordinates, bilinear; clamped to the
// edge, a NaN position too.
unsigned char sample(const KiroImageViewConst<unsigned char>& frame, float x, float y)
{
    const float maxX = float(frame.width - 1), maxY = float(frame.height - 1);
    // A NaN fails the comparison and becomes 0, so the casts below never see a NaN or a negative
    // value.
    const float cx = x > 0.0f ? std::min(x, maxX) : 0.0f, cy = y > 0.0f ? std::min(y, maxY) : 0.0f;
    const uint32_t x0 = std::min(uint32_t(cx), frame.width - 1), y0 = std::min(uint32_t(cy), frame.height - 1);
    // On the last column or row both neighbours coincide, which keeps the reads inside the frame.
    const uint32_t x1 = std::min(x0 + 1, frame.width - 1), y1 = std::min(y0 + 1, frame.height - 1);
    const float fx = cx - float(x0), fy = cy - float(y0);
    const unsigned char* r0 = frame.data + std::size_t(y0) * frame.stride;
    const unsigned char* r1 = frame.data + std::size_t(y1) * frame.stride;
    const float top = float(r0[x0]) + fx * (float(r0[x1]) - float(r0[x0]));
    const float bottom = float(r1[x0]) + fx * (float(r1[x1]) - float(r1[x0]));
    // Between two levels of 0..255: adding a half rounds it.
    return static_cast<unsigned char>(top + fy * (bottom - top) + 0.5f);
}

constexpr float pi = 3.14159265358979f;

} // namespace

float CylinderWarp::at(float x) const
{
    // A default-constructed warp leaves coordinates unchanged and avoids dividing by zero.
    if (width == 0) return x;
    const float t = -halfAngle + x * (2.0f * halfAngle / float(width));
    return centre + radius * std::sin(t);
}

CylinderWarp cylinderWarp(uint32_t width, float barsHalf, float degrees)
{
    CylinderWarp w;
    w.width = width;
    w.centre = 0.5f * float(width);
    const float half = 0.5f * std::clamp(degrees, 1.0f, 180.0f) * pi / 180.0f;
    w.radius = std::max(1.0f, barsHalf) / std::sin(half);
    // The cap keeps asin in its domain when the band is wider than the cylinder: width 200,
    // barsHalf 80 and 180 degrees give radius 80, ratio 1.25 cut to 1, so the columns span 20 to
    // 180.
    w.halfAngle = std::asin(std::min(1.0f, w.centre / w.radius));
    return w;
}

void cutBand(const KiroImageViewConst<unsigned char>& frame, const BandGeometry& g, const CylinderWarp& warp,
             std::vector<unsigned char>& out)
{
    out.resize(std::size_t(g.width) * g.height);
    if (frame.data == nullptr || frame.width == 0 || frame.height == 0) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    for (uint32_t j = 0; j < g.height; ++j) {
        unsigned char* dst = out.data() + std::size_t(j) * g.width;
        for (uint32_t i = 0; i < g.width; ++i) {
            float x, y;
            g.toFrame(warp.at(float(i) + 0.5f), float(j) + 0.5f, x, y);
            // Continuous coordinate 0.5 is the centre of pixel 0, hence the shift.
            dst[i] = sample(frame, x - 0.5f, y - 0.5f);
        }
    }
}

void cutBand(const KiroImageViewConst<unsigned char>& frame, const BandGeometry& g, std::vector<unsigned char>& out)
{
    out.resize(std::size_t(g.width) * g.height);
    if (frame.data == nullptr || frame.width == 0 || frame.height == 0) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    // Sample positions in pixel-centre coordinates, where pixel (i, j) sits at (i, j).
    const float dx = g.step * g.ux, dy = g.step * g.uy;
    for (uint32_t j = 0; j < g.height; ++j) {
        float x, y;
        // Starting each row afresh keeps the rounding of the repeated additions from carrying over
        // between rows.
        g.toFrame(0.5f, float(j) + 0.5f, x, y);
        x -= 0.5f;
        y -= 0.5f;
        unsigned char* dst = out.data() + std::size_t(j) * g.width;
        for (uint32_t i = 0; i < g.width; ++i, x += dx, y += dy) dst[i] = sample(frame, x, y);
    }
}

} // namespace vexo
