#include "hmm/AddOnLimit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// A gap is at least this many modules of light (a 7-module gap loses up to a
// module to the blur of each edge; no space inside a symbol is wider than 4).
constexpr float gapModules = 5.0f;
// The gap is this much wider than every other light run between the limits.
constexpr float widestOverOthers = 1.7f;
// How far the add-on's measured width may be from its nominal one.
constexpr float addOnTolerance = 0.3f;

// The light run over samples gapStart .. gapEnd as the gap between an EAN-13
// or UPC-A symbol (95 modules) from left and an add-on that ends at right.
bool addOnFits(float gapStart, float gapEnd, float left, float right) {
    const float p = (gapStart - left) / 95.0f;
    if (!(p > 0.0f) || gapEnd + 1.0f - gapStart < gapModules * p) return false;
    const float rest = (right - gapEnd) / p;
    for (float addOn : {20.0f, 47.0f})
        if (std::fabs(rest - addOn) <= addOnTolerance * addOn) return true;
    return false;
}

} // namespace

float rightLimitBeforeAddOn(const KiroImageView<float>& signal, float left, float right) {
    const float span = right - left;
    if (!(span > 0.0f) || !(left >= 0.0f) || !(right < float(signal.width))) return right;
    const std::size_t a = std::size_t(left);
    const std::size_t b = std::size_t(right);
    const float dark = *std::min_element(signal.data + a, signal.data + b + 1);
    // The light level: the brightest sample near the limits (the quiet zones).
    const std::size_t margin = std::size_t(0.1f * span);
    const std::size_t lightFrom = a > margin ? a - margin : 0;
    const std::size_t lightTo = std::min<std::size_t>(signal.width - 1, b + margin);
    const float light = *std::max_element(signal.data + lightFrom, signal.data + lightTo + 1);
    const float threshold = light - 0.25f * (light - dark);
    // The widest light run between the limits, and the widest other one: a
    // gap before an add-on is wider than any space of a symbol by far.
    std::size_t gapStart = 0, gapEnd = 0, widest = 0, second = 0;
    for (std::size_t i = a; i <= b; ++i) {
        if (!(signal.data[i] > threshold)) continue;
        std::size_t j = i;
        while (j + 1 <= b && signal.data[j + 1] > threshold) ++j;
        const std::size_t width = j - i + 1;
        if (width > widest) {
            second = widest;
            widest = width;
            gapStart = i;
            gapEnd = j;
        } else {
            second = std::max(second, width);
        }
        i = j;
    }
    if (widest == 0 || float(widest) < widestOverOthers * float(second)) return right;
    if (float(gapStart) < left + 0.3f * span) return right;
    // An add-on has at least two bars (four crossings of the mid level)
    // after the gap; a label's edge or the background beyond it has one.
    const float mid = 0.5f * (light + dark);
    int crossings = 0;
    for (std::size_t i = gapEnd + 1; i <= b; ++i)
        if ((signal.data[i - 1] > mid) != (signal.data[i] > mid)) ++crossings;
    if (crossings < 4) return right;
    return addOnFits(float(gapStart), float(gapEnd), left, right) ? float(gapStart) : right;
}
