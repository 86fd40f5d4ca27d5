#include "locate/BarRegionLocator.h"

#include "image/Float4.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace vexo {

namespace {

// A cell is bar-like when its smoothed tensor is coherent (the gradient
// keeps one direction: 1 for perfect bars, near 0 for noise and text) and
// strong (mean squared gradient per pixel, in grey levels squared per pixel:
// about 3 levels a pixel).
constexpr float minCoherence = 0.6f;
constexpr float minEnergy = 9.0f;
// Neighbouring cells join when their directions differ by less than this
// (radians); whole regions merge below the tighter angle.
constexpr float joinAngle = 0.35f;
constexpr float mergeAngle = 0.2f;
// About this many cells span the frame's shorter side: a symbol of 8 % of a
// frame's width still covers several cells across and along its bars.
constexpr uint32_t cellsAcrossShortSide = 64;
constexpr uint32_t minCellPixels = 3;
constexpr uint32_t maxCellPixels = 32;
// A region needs this many cells and this length across its bars, in cells.
constexpr int minRegionCells = 3;
constexpr float minRegionLength = 3.0f;

constexpr float pi = 3.14159265358979f;
// Scharr's derivative weights, scaled so that a ramp of one level a pixel
// gives a gradient of 1.
constexpr float scharrOuter = 3.0f / 32.0f;
constexpr float scharrInner = 10.0f / 32.0f;

// Difference of two directions of lines (angles modulo pi), in [0, pi / 2].
float angleGap(float a, float b) {
    const float d = std::fabs(std::remainder(a - b, pi));
    return d;
}

uint32_t reductionFactor(uint32_t width, uint32_t height) {
    const uint32_t side = std::max(width, height);
    return std::max(1u, (side + BarRegionLocator::maxWorkingSide - 1) / BarRegionLocator::maxWorkingSide);
}

// The frame averaged over f x f blocks (f = 1 copies it), `w` x `h` pixels.
// Each block's sum runs row by row, left to right within a row, from 0.
void reduce(const KiroImageViewConst<unsigned char>& frame, uint32_t f, uint32_t w, uint32_t h,
            std::vector<float>& out) {
    out.resize(std::size_t(w) * h);
    if (f == 1) {
        // A table of the 256 levels' floats: a load in place of a conversion.
        static const std::array<float, 256> levels = [] {
            std::array<float, 256> t{};
            for (int v = 0; v < 256; ++v) t[std::size_t(v)] = float(v);
            return t;
        }();
        for (uint32_t y = 0; y < h; ++y) {
            const unsigned char* row = frame.data + std::size_t(y) * frame.stride;
            float* dst = out.data() + std::size_t(y) * w;
            for (uint32_t x = 0; x < w; ++x) dst[x] = levels[row[x]];
        }
        return;
    }
    const float scale = 1.0f / float(f * f);
    for (uint32_t y = 0; y < h; ++y) {
        const unsigned char* top = frame.data + std::size_t(y) * f * frame.stride;
        float* dst = out.data() + std::size_t(y) * w;
        for (uint32_t x = 0; x < w; ++x) {
            float sum = 0.0f;
            for (uint32_t r = 0; r < f; ++r) {
                const unsigned char* block = top + std::size_t(r) * frame.stride + std::size_t(x) * f;
                for (uint32_t k = 0; k < f; ++k) sum += float(block[k]);
            }
            dst[x] = sum * scale;
        }
    }
}

} // namespace

const std::vector<BarRegion>& BarRegionLocator::locate(const KiroImageViewConst<unsigned char>& frame) {
    regions.clear();
    if (frame.data == nullptr || frame.width < 8 || frame.height < 8 || frame.stride < frame.width)
        return regions;

    const uint32_t f = reductionFactor(frame.width, frame.height);
    const uint32_t w = frame.width / f, h = frame.height / f;
    const uint32_t c = std::clamp(std::min(w, h) / cellsAcrossShortSide, minCellPixels, maxCellPixels);
    const uint32_t nx = w / c, ny = h / c;
    cellPixels = float(c * f);
    if (nx < 3 || ny < 3) return regions;
    reduce(frame, f, w, h, reduced);

    // Structure tensor sums per cell; pixels on the frame's border and
    // beyond the last whole cell are left out.
    cells.assign(std::size_t(nx) * ny, Tensor{});
    for (uint32_t y = 1; y + 1 < std::min(h, ny * c + 1); ++y) {
        if (y / c >= ny) break;
        const float* above = reduced.data() + std::size_t(y - 1) * w;
        addRowTensors(above, above + w, above + 2 * w, w, c, nx, cells.data() + std::size_t(y / c) * nx);
    }

    // Each cell's tensor over its 3 x 3 neighbourhood, then the cells that
    // look like bars, with the direction of their gradient.
    smoothed.assign(cells.size(), Tensor{});
    angles.assign(cells.size(), std::numeric_limits<float>::quiet_NaN());
    const float pixelsPerSum = 9.0f * float(c * c);
    for (uint32_t cy = 0; cy < ny; ++cy) {
        for (uint32_t cx = 0; cx < nx; ++cx) {
            Tensor s;
            for (uint32_t yy = cy ? cy - 1 : 0; yy <= std::min(ny - 1, cy + 1); ++yy)
                for (uint32_t xx = cx ? cx - 1 : 0; xx <= std::min(nx - 1, cx + 1); ++xx) {
                    const Tensor& t = cells[std::size_t(yy) * nx + xx];
                    s.xx += t.xx;
                    s.yy += t.yy;
                    s.xy += t.xy;
                }
            const std::size_t i = std::size_t(cy) * nx + cx;
            smoothed[i] = s;
            const float energy = s.xx + s.yy;
            const float spread = std::sqrt((s.xx - s.yy) * (s.xx - s.yy) + 4.0f * s.xy * s.xy);
            if (energy / pixelsPerSum >= minEnergy && spread >= minCoherence * energy)
                angles[i] = 0.5f * std::atan2(2.0f * s.xy, s.xx - s.yy);
        }
    }

    // Neighbouring bar-like cells of one direction form a group.
    labels.assign(cells.size(), -1);
    int32_t groups = 0;
    for (std::size_t seed = 0; seed < cells.size(); ++seed) {
        if (std::isnan(angles[seed]) || labels[seed] >= 0) continue;
        labels[seed] = groups;
        stack.assign(1, uint32_t(seed));
        while (!stack.empty()) {
            const uint32_t i = stack.back();
            stack.pop_back();
            const int32_t x = int32_t(i % nx), y = int32_t(i / nx);
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    const int32_t xn = x + dx, yn = y + dy;
                    if (xn < 0 || yn < 0 || xn >= int32_t(nx) || yn >= int32_t(ny)) continue;
                    const std::size_t j = std::size_t(yn) * nx + std::size_t(xn);
                    if (labels[j] >= 0 || std::isnan(angles[j])) continue;
                    if (angleGap(angles[i], angles[j]) >= joinAngle) continue;
                    labels[j] = groups;
                    stack.push_back(uint32_t(j));
                }
        }
        ++groups;
    }
    describeGroups(nx, groups);
    const int32_t merged = mergeAlignedGroups(groups);
    if (merged != groups) describeGroups(nx, merged);

    // Too small to hold a symbol: a stray edge or a few strokes.
    std::size_t kept = 0;
    for (std::size_t g = 0; g < regions.size(); ++g) {
        if (sums[g].cells < minRegionCells || 2.0f * regions[g].halfLength < minRegionLength * cellPixels)
            continue;
        regions[kept++] = regions[g];
    }
    regions.resize(kept);

    // std::sort, unlike stable_sort, allocates nothing; ties go by position.
    std::sort(regions.begin(), regions.end(), [](const BarRegion& a, const BarRegion& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.cy != b.cy ? a.cy < b.cy : a.cx < b.cx;
    });
    if (regions.size() > maxRegions) regions.resize(maxRegions);
    return regions;
}

// The gradient products at pixel x of a row (Scharr's kernels: their
// response barely depends on the direction of the edge, so the bars' angle
// comes out true, where central differences pull it towards the diagonals).
// T is float or Float4: each lane does the same IEEE operations in the same
// order, so four pixels at a time give the floats of one at a time.
float splat(float v, float) {
    return v;
}
Float4 splat(float v, Float4) {
    return Float4::splat(v);
}

template <typename T, typename Load>
void gradientProducts(Load at, T& xx, T& yy, T& xy) {
    const T outer = splat(scharrOuter, T{}), inner = splat(scharrInner, T{});
    const T gx = outer * (at(0, 1) - at(0, -1) + at(2, 1) - at(2, -1)) + inner * (at(1, 1) - at(1, -1));
    const T gy = outer * (at(2, -1) - at(0, -1) + at(2, 1) - at(0, 1)) + inner * (at(2, 0) - at(0, 0));
    xx = gx * gx;
    yy = gy * gy;
    xy = gx * gy;
}

// One row's gradient products first, for all its pixels (the border pixels
// count as 0), then their sums cell by cell, each from 0 left to right; a
// sum that starts at +0 never is -0, so adding the border's +0 changes
// nothing.
void BarRegionLocator::addRowTensors(const float* above, const float* row, const float* below, uint32_t w,
                                     uint32_t c, uint32_t nx, Tensor* cellRow) {
    gxx.resize(w);
    gyy.resize(w);
    gxy.resize(w);
    float* pxx = gxx.data();
    float* pyy = gyy.data();
    float* pxy = gxy.data();
    const float* rows[3] = {above, row, below};
    uint32_t x = 1;
    for (; x + Float4::lanes < w; x += Float4::lanes) {
        Float4 xx, yy, xy;
        gradientProducts([&](int r, int dx) { return Float4::load(rows[r] + x + dx); }, xx, yy, xy);
        xx.store(pxx + x);
        yy.store(pyy + x);
        xy.store(pxy + x);
    }
    for (; x + 1 < w; ++x)
        gradientProducts([&](int r, int dx) { return rows[r][x + dx]; }, pxx[x], pyy[x], pxy[x]);
    pxx[0] = pyy[0] = pxy[0] = 0.0f;
    pxx[w - 1] = pyy[w - 1] = pxy[w - 1] = 0.0f;
    for (uint32_t cx = 0; cx < nx; ++cx) {
        const std::size_t x0 = std::size_t(cx) * c;
        float xx = 0.0f, yy = 0.0f, xy = 0.0f;
        for (std::size_t k = x0; k < x0 + c; ++k) {
            xx += pxx[k];
            yy += pyy[k];
            xy += pxy[k];
        }
        cellRow[cx].xx += xx;
        cellRow[cx].yy += yy;
        cellRow[cx].xy += xy;
    }
}

void BarRegionLocator::describeGroups(uint32_t nx, int32_t groups) {
    sums.assign(std::size_t(groups), GroupSums{});
    const auto centre = [&](std::size_t i, float& x, float& y) {
        x = (float(i % nx) + 0.5f) * cellPixels;
        y = (float(i / nx) + 0.5f) * cellPixels;
    };
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] < 0) continue;
        GroupSums& g = sums[std::size_t(labels[i])];
        const Tensor& t = smoothed[i];
        g.tensor.xx += t.xx;
        g.tensor.yy += t.yy;
        g.tensor.xy += t.xy;
        float x, y;
        centre(i, x, y);
        g.x += x;
        g.y += y;
        const float energy = t.xx + t.yy;
        g.coherence += std::sqrt((t.xx - t.yy) * (t.xx - t.yy) + 4.0f * t.xy * t.xy) / energy;
        ++g.cells;
    }
    regions.assign(std::size_t(groups), BarRegion{});
    for (std::size_t k = 0; k < sums.size(); ++k) {
        GroupSums& g = sums[k];
        BarRegion& r = regions[k];
        if (g.cells == 0) continue;
        const float angle = 0.5f * std::atan2(2.0f * g.tensor.xy, g.tensor.xx - g.tensor.yy);
        r.ux = std::cos(angle);
        r.uy = std::sin(angle);
        if (r.ux < 0.0f || (r.ux == 0.0f && r.uy < 0.0f)) {
            r.ux = -r.ux;
            r.uy = -r.uy;
        }
        r.cx = float(g.x / g.cells);
        r.cy = float(g.y / g.cells);
        r.score = float(g.coherence);
        g.minA = g.minB = std::numeric_limits<float>::max();
        g.maxA = g.maxB = std::numeric_limits<float>::lowest();
    }
    // The cells' extent across and along the bars about the centroid.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (labels[i] < 0) continue;
        GroupSums& g = sums[std::size_t(labels[i])];
        const BarRegion& r = regions[std::size_t(labels[i])];
        float x, y;
        centre(i, x, y);
        const float a = (x - r.cx) * r.ux + (y - r.cy) * r.uy;
        const float b = -(x - r.cx) * r.uy + (y - r.cy) * r.ux;
        g.minA = std::min(g.minA, a);
        g.maxA = std::max(g.maxA, a);
        g.minB = std::min(g.minB, b);
        g.maxB = std::max(g.maxB, b);
    }
    // A cell centre stands for a cell: the extent reaches half a cell
    // further. The 3 x 3 smoothing has already widened it by about a cell,
    // which the band's margins need anyway.
    for (std::size_t k = 0; k < sums.size(); ++k) {
        const GroupSums& g = sums[k];
        BarRegion& r = regions[k];
        if (g.cells == 0) continue;
        const float midA = 0.5f * (g.minA + g.maxA), midB = 0.5f * (g.minB + g.maxB);
        r.cx += midA * r.ux - midB * r.uy;
        r.cy += midA * r.uy + midB * r.ux;
        r.halfLength = 0.5f * (g.maxA - g.minA) + 0.5f * cellPixels;
        r.halfHeight = 0.5f * (g.maxB - g.minB) + 0.5f * cellPixels;
    }
}

int32_t BarRegionLocator::mergeAlignedGroups(int32_t groups) {
    // Only groups of a few cells take part, the largest first: a textured
    // frame has many tiny groups, and pairing them all would cost much.
    constexpr std::size_t maxMerging = 64;
    stack.clear();
    for (int32_t g = 0; g < groups; ++g)
        if (sums[std::size_t(g)].cells >= 2) stack.push_back(uint32_t(g));
    std::sort(stack.begin(), stack.end(), [&](uint32_t a, uint32_t b) {
        return sums[a].cells != sums[b].cells ? sums[a].cells > sums[b].cells : a < b;
    });
    if (stack.size() > maxMerging) stack.resize(maxMerging);

    parents.resize(std::size_t(groups));
    std::iota(parents.begin(), parents.end(), 0);
    const auto root = [&](int32_t g) {
        while (parents[std::size_t(g)] != g)
            g = parents[std::size_t(g)] = parents[std::size_t(parents[std::size_t(g)])];
        return g;
    };
    bool joined = false;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        for (std::size_t j = i + 1; j < stack.size(); ++j) {
            const BarRegion& a = regions[stack[i]];
            const BarRegion& b = regions[stack[j]];
            if (angleGap(std::atan2(a.uy, a.ux), std::atan2(b.uy, b.ux)) >= mergeAngle) continue;
            const float dx = b.cx - a.cx, dy = b.cy - a.cy;
            const float along = std::fabs(dx * a.ux + dy * a.uy);
            const float across = std::fabs(-dx * a.uy + dy * a.ux);
            if (across > std::max(a.halfHeight, b.halfHeight)) continue;
            if (along - a.halfLength - b.halfLength > 2.0f * cellPixels) continue;
            const int32_t ra = root(int32_t(stack[i])), rb = root(int32_t(stack[j]));
            if (ra == rb) continue;
            parents[std::size_t(std::max(ra, rb))] = std::min(ra, rb);
            joined = true;
        }
    }
    if (!joined) return groups;

    // Number the roots afresh and relabel the cells. A group joins the
    // smaller index, so each root comes before the groups joined to it and
    // one pass in order numbers both.
    stack.assign(std::size_t(groups), 0);
    uint32_t count = 0;
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t r = root(g);
        stack[std::size_t(g)] = r == g ? count++ : stack[std::size_t(r)];
    }
    for (int32_t& label : labels)
        if (label >= 0) label = int32_t(stack[std::size_t(label)]);
    return int32_t(count);
}

} // namespace vexo
