/*
 * Compares the signal's spread in a window outside each limit with maxRange; both windows must
 * pass.
 */
#include "hmm/QuietZones.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

bool levelBetween(const KiroImageView<float>& signal, float from, float to, float maxRange) {
    if (!(std::isfinite(from) && std::isfinite(to))) return true;
    const double n = double(signal.width);
    // Keeps every index read inside the row, since b itself is included; true here means not
    // judged.
    if (!(from >= 0.0f) || !(double(to) < n) || !(to > from)) return true;
    const auto a = std::size_t(from);
    const auto b = std::size_t(to);
    const auto [lo, hi] = std::minmax_element(signal.data + a, signal.data + b + 1);
    return *hi - *lo <= maxRange;
}

} // namespace

bool quietZonesLevel(const KiroImageView<float>& signal, float left, float right, float module, float maxRange) {
    // With left 20 and module 2 the window covers samples 9 to 15.
    return levelBetween(signal, left - 5.5f * module, left - 2.5f * module, maxRange) &&
           levelBetween(signal, right + 2.5f * module, right + 5.5f * module, maxRange);
}
