#include "image/CircularDewarp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Beyond this magnitude every float is a whole number, so limiting u to it
// changes neither the weight nor the clamped columns of any finite u; it only
// keeps the conversion to an integer defined (and sends infinities to an edge).
constexpr float wholeNumbers = 16777216.0f;

// The source column pair and weight for source position u, limited to
// 0 ... last. Not-a-number counts as 0.
void sourceColumns(float u, int last, int& lo, int& hi, float& w) {
    if (std::isnan(u)) u = 0.0f;
    u = std::min(std::max(u, -wholeNumbers), wholeNumbers);
    const float flo = std::floor(u);
    const float fhi = std::ceil(u);
    w = 1.0f - (u - flo);
    lo = std::min(std::max(int(flo), 0), last);
    hi = std::min(std::max(int(fhi), 0), last);
}

} // namespace

template <typename T>
void dewarpImageCircularCenteredHelper(const KiroViewConstArg<T>& source, short rows, short sourceWidth,
                                       float centre, float firstAngle, float lastAngle, float angleStep,
                                       short sourceFirst, short sourceCount, short /*unused1*/,
                                       short destFirst, short destLast, short /*unused2*/,
                                       const KiroImageView<T>& destination) {
    // Never read or write outside the two views: source columns are limited
    // to the narrower of sourceWidth and the view, rows to both views.
    const int viewLast = int(std::min<int64_t>(source.width, INT32_MAX)) - 1;
    const int last = std::min<int>(sourceWidth, viewLast + 1) - 1;
    const int height = int(std::min<int64_t>(rows, std::min(source.height, destination.height)));
    if (last < 0 || height <= 0) return;

    const float y0 = (float(destFirst) - centre) / firstAngle * std::sin(firstAngle);
    const float y1 = (float(destLast) - centre) / lastAngle * std::sin(lastAngle);
    const float span = y1 - y0;

    float theta = firstAngle;
    for (int d = destFirst - 1; d <= destLast - 1; ++d, theta += angleStep) {
        if (d < 0 || d >= int64_t(destination.width)) continue;
        // A column at angle 0 is copied from the same source column.
        int lo = std::min(d, viewLast);
        int hi = lo;
        float w = 1.0f;
        if (theta != 0.0f) {
            const float x = float(d + 1);
            const float y = (x - centre) / theta * std::sin(theta) - y0;
            const float u = y / span * float(sourceCount - 1) + float(sourceFirst) - 1.0f;
            sourceColumns(u, last, lo, hi, w);
        }
        for (int r = 0; r < height; ++r) {
            const T* src = source.row(uint32_t(r));
            destination.row(uint32_t(r))[d] = w * src[lo] + (1.0f - w) * src[hi];
        }
    }
}

template void dewarpImageCircularCenteredHelper<float>(const KiroViewConstArg<float>&, short, short, float,
                                                       float, float, float, short, short, short, short, short,
                                                       short, const KiroImageView<float>&);
