#include "scan/BandLayout.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

// Samples along a band: enough for a small symbol (the decoders want a few
// a module), few enough to keep a large one cheap.
constexpr float minBandSamples = 256.0f;
constexpr float maxBandSamples = 1024.0f;

} // namespace

BarRegion wholeFrame(uint32_t width, uint32_t height)
{
    BarRegion r;
    r.cx = 0.5f * float(width);
    r.cy = 0.5f * float(height);
    r.halfLength = 0.5f * float(width);
    r.halfHeight = 0.5f * float(height);
    return r;
}

BandGeometry bandAcross(const BarRegion& r, float direction, float margin, float shift)
{
    BandGeometry g;
    g.ux = direction * r.ux;
    g.uy = direction * r.uy;
    const float length = 2.0f * (r.halfLength + margin);
    const float samples = std::clamp(std::round(length), minBandSamples, maxBandSamples);
    g.width = uint32_t(samples);
    g.step = length / samples;
    g.height = bandRows;
    g.rowStep = g.step;
    // Top-left corner: back from the centre line's middle by half the
    // length along u and half the height along v = (-uy, ux).
    const float height = float(bandRows) * g.rowStep;
    const float mx = r.cx - shift * r.uy, my = r.cy + shift * r.ux;
    g.ox = mx - 0.5f * length * g.ux + 0.5f * height * g.uy;
    g.oy = my - 0.5f * length * g.uy - 0.5f * height * g.ux;
    return g;
}

bool barsExtent(const std::vector<unsigned char>& band, const BandGeometry& g, ExtentScratch& scratch, float& first,
                float& last)
{
    constexpr float edgeShare = 0.1f;
    constexpr float maxGapFactor = 6.0f;
    constexpr std::size_t minEdges = 12;
    const uint32_t w = g.width;
    std::vector<float>& profile = scratch.profile;
    std::vector<uint32_t>& edges = scratch.edges;
    profile.assign(w, 0.0f);
    for (uint32_t y = 0; y < g.height; ++y)
        for (uint32_t x = 0; x < w; ++x) profile[x] += float(band[std::size_t(y) * w + x]);
    float peak = 0.0f;
    for (uint32_t x = 1; x + 1 < w; ++x) peak = std::max(peak, std::fabs(profile[x + 1] - profile[x - 1]));
    edges.clear();
    if (!(peak > 0.0f)) return false;
    for (uint32_t x = 2; x + 2 < w; ++x) {
        const float d = std::fabs(profile[x + 1] - profile[x - 1]);
        if (d < edgeShare * peak) continue;
        if (d < std::fabs(profile[x] - profile[x - 2]) || d <= std::fabs(profile[x + 2] - profile[x])) continue;
        edges.push_back(x);
    }
    if (edges.size() < minEdges) return false;
    // About a module: the lower quartile of the gaps between neighbouring
    // edges (most bars and spaces are one or two modules wide). No bar or
    // space is wider than 4 modules; a quiet zone is at least 7.
    std::vector<uint32_t>& gaps = scratch.gaps;
    gaps.clear();
    for (std::size_t i = 1; i < edges.size(); ++i) gaps.push_back(edges[i] - edges[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 4, gaps.end());
    const float maxGap = maxGapFactor * float(gaps[gaps.size() / 4]);
    const float centre = 0.5f * float(w);
    std::size_t mid = 0;
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (std::fabs(float(edges[i]) - centre) < std::fabs(float(edges[mid]) - centre)) mid = i;
    std::size_t lo = mid, hi = mid;
    while (lo > 0 && float(edges[lo] - edges[lo - 1]) <= maxGap) --lo;
    while (hi + 1 < edges.size() && float(edges[hi + 1] - edges[hi]) <= maxGap) ++hi;
    if (hi - lo + 1 < minEdges) return false;
    first = float(edges[lo]) + 0.5f;
    last = float(edges[hi]) + 0.5f;
    return true;
}

} // namespace vexo
