/*
 * Compares the brightness range just outside each end of a reading with the range inside it, on a
 * column profile averaged over a few rows. The module width, derived from the reading's span and
 * type, scales the zones that are looked at.
 */
#include "decode/QuietZone.h"

#include "symbology/BCTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace decodetool {

namespace {

constexpr int bandHalfRows = 2;
constexpr float quietModules = 5.0f;
// The decoder places the ends to about a module; the zone starts one
// module out.
constexpr float edgeSlackModules = 1.0f;
constexpr float maxContrastShare = 0.35f;

// The symbol's full width in modules, guard bars included; EAN-13 and UPC-A share 95.
float symbolModules(int32_t bcType) {
    switch (bcType) {
    case BCT_EAN8:
        return 67.0f;
    case BCT_UPCE:
        return 51.0f;
    default:
        return 95.0f;
    }
}

// Mean brightness of each column over the band's rows.
std::vector<float> bandProfile(const LoadedImage& frame, int centreRow) {
    // At the top or bottom of the frame the band loses rows, and the mean is taken over those
    // left.
    const int top = std::max(0, centreRow - bandHalfRows);
    const int bottom = std::min(int(frame.height) - 1, centreRow + bandHalfRows);
    std::vector<float> profile(frame.width, 0.0f);
    if (top > bottom) return profile;
    const std::size_t c = std::size_t(frame.channels);
    for (int y = top; y <= bottom; ++y) {
        const unsigned char* row = frame.pixels.data() + std::size_t(y) * frame.width * c;
        for (uint32_t x = 0; x < frame.width; ++x) {
            float sum = 0.0f;
            for (std::size_t k = 0; k < c; ++k) sum += row[x * c + k];
            profile[x] += sum / float(c);
        }
    }
    for (float& v : profile) v /= float(bottom - top + 1);
    return profile;
}

// Max minus min of the profile over the columns [from, to), clipped to it.
float contrast(const std::vector<float>& profile, float from, float to) {
    const long first = std::max(0L, std::lround(from));
    const long last = std::min(long(profile.size()), std::lround(to));
    // A zone wholly outside the frame has no columns and counts as quiet.
    if (first >= last) return 0.0f;
    const auto [lo, hi] = std::minmax_element(profile.begin() + first, profile.begin() + last);
    return *hi - *lo;
}

} // namespace

bool quietBeside(const LoadedImage& frame, float left, float right, int centreRow, int32_t bcType) {
    // Written as a negation so that a NaN bound is refused too.
    if (!(right > left) || centreRow < 0 || centreRow >= int(frame.height)) return false;
    const std::vector<float> profile = bandProfile(frame, centreRow);
    const float module = (right - left) / symbolModules(bcType);
    const float slack = edgeSlackModules * module, zone = quietModules * module;
    const float limit = maxContrastShare * contrast(profile, left, right);
    // For an EAN-8 from column 100 to 234 a module is 2 columns, so the zones are [88, 98) and
    // [236, 246).
    return contrast(profile, left - slack - zone, left - slack) <= limit &&
           contrast(profile, right + slack, right + slack + zone) <= limit;
}

} // namespace decodetool
