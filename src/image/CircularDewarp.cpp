#include "image/CircularDewarp.h"

#include <algorithm>
#include <cmath>

namespace {

// The source column pair and weight for source position u. u is limited in
// float before it becomes an index (not-a-number counts as 0); within
// [-1, columns] this changes nothing, since lo and hi are clamped to the edge
// columns anyway.
void sourceColumns(float u, int columns, int& lo, int& hi, float& w)
{
    if (std::isnan(u)) u = 0.0f;
    u = std::min(std::max(u, -1.0f), float(columns));
    const float flo = std::floor(u);
    const float fhi = std::ceil(u);
    w = 1.0f - (u - flo);
    lo = std::min(std::max(int(flo), 0), columns - 1);
    hi = std::min(std::max(int(fhi), 0), columns - 1);
}

} // namespace

template <typename T>
void dewarpImageCircularCenteredHelper(const KiroViewConstArg<T>& source, short rows, short sourceWidth,
                                       float centre, float firstAngle, float lastAngle, float angleStep,
                                       short sourceFirst, short sourceCount, short /*unused1*/, short destFirst,
                                       short destLast, short /*unused2*/, const KiroImageView<T>& destination)
{
    // Never read or write outside the two views.
    const int columns = std::min<int64_t>(sourceWidth, source.width);
    const int height = int(std::min<int64_t>(rows, std::min(source.height, destination.height)));
    if (columns <= 0 || height <= 0) return;

    const float y0 = (float(destFirst) - centre) / firstAngle * std::sin(firstAngle);
    const float y1 = (float(destLast) - centre) / lastAngle * std::sin(lastAngle);
    const float span = y1 - y0;

    float theta = firstAngle;
    for (int d = destFirst - 1; d <= destLast - 1; ++d, theta += angleStep) {
        if (d < 0 || d >= int64_t(destination.width)) continue;
        int lo = d;
        int hi = d;
        float w = 1.0f;
        if (theta != 0.0f) {
            const float x = float(d + 1);
            const float y = (x - centre) / theta * std::sin(theta) - y0;
            const float u = y / span * float(sourceCount - 1) + float(sourceFirst) - 1.0f;
            sourceColumns(u, columns, lo, hi, w);
        } else if (d >= columns) {
            lo = hi = columns - 1;
        }
        for (int r = 0; r < height; ++r) {
            const T* src = source.row(uint32_t(r));
            destination.row(uint32_t(r))[d] = w * src[lo] + (1.0f - w) * src[hi];
        }
    }
}

template void dewarpImageCircularCenteredHelper<float>(const KiroViewConstArg<float>&, short, short, float, float,
                                                       float, float, short, short, short, short, short, short,
                                                       const KiroImageView<float>&);
