#include "scanline/EdgeSearch.h"

#include "scanline/FindLeft.h"

#include <cstring>

EdgeSearch::EdgeSearch(const BarcodeDecodeOptions& options_) : options(options_) {}

std::optional<SymbolEdges> EdgeSearch::findEdges(const KiroImageView<float>& rows, BCDTypes type,
                                                 uint16_t frameWidth) {
    const uint32_t width = rows.width;
    const uint32_t n = rows.height;
    // The profile: each column's mean over the row set, its rows summed from
    // the top one down (row by row, so that the columns run side by side).
    nextProfile.assign(width, 0.0f);
    for (uint32_t y = 0; y < n; ++y) {
        const float* src = rows.row(y);
        for (uint32_t x = 0; x < width; ++x) nextProfile[x] += src[x];
    }
    for (float& sum : nextProfile) sum /= float(n);
    // The types of a frame walk the same rows: when the profile is the last
    // one again, bit for bit, so are the stretched copies of its two sides
    // that the edge searches read.
    const bool sameProfile = profileStretched && nextProfile.size() == profile.size() &&
                             std::memcmp(nextProfile.data(), profile.data(), width * sizeof(float)) == 0;
    if (!sameProfile) {
        profileStretched = false;
        profile.swap(nextProfile);
        reversedProfile.assign(profile.rbegin(), profile.rend());
    }

    const BarcodeDecodeOptions& o = options;
    auto edge = [&](const std::vector<float>& p, std::vector<float>& stretched, unsigned short opposite,
                    StretchedCopy copy) {
        return findLeft<float>(p, o.edgeSearchFraction, o.edgeRiseMin, o.edgeLightLevel, o.edgeFallMin,
                               o.edgeDarkLevel, o.minQuietZone, o.quietZoneFraction[type],
                               o.minSymbolWidth[type], frameWidth, opposite, stretched, copy);
    };
    const StretchedCopy held = sameProfile ? StretchedCopy::Held : StretchedCopy::Make;
    const unsigned short a = edge(profile, edgeScratch, 0, held);
    const unsigned short b = edge(reversedProfile, reversedEdgeScratch, a, held);
    const unsigned short c = edge(profile, edgeScratch, b, StretchedCopy::Held);
    const unsigned short d = edge(reversedProfile, reversedEdgeScratch, c, StretchedCopy::Held);
    profileStretched = true;

    SymbolEdges edges;
    edges.left = c;
    edges.right = uint16_t(width - d);
    if (edges.left > edges.right || edges.right - edges.left <= o.minSymbolWidth[type]) return std::nullopt;
    return edges;
}
