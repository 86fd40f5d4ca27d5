#include "scan/QuietZone.h"

#include "symbology/BCTypes.h"

#include <algorithm>
#include <cmath>

namespace vexo {

namespace {

constexpr int bandHalfRows = 2;
constexpr float quietModules = 3.0f;
// The decoder places the ends to about a module; the zone starts one module out.
constexpr float edgeSlackModules = 1.0f;
constexpr float maxContrastShare = 0.35f;

float symbolModules(int32_t bcType)
{
    switch (bcType) {
    case BCT_EAN8:
        return 67.0f;
    case BCT_UPCE:
        return 51.0f;
    default:
        return 95.0f;
    }
}

// Mean brightness over the band's rows at column x.
float columnMean(const KiroImageViewConst<unsigned char>& image, long x, int top, int bottom)
{
    float sum = 0.0f;
    for (int y = top; y <= bottom; ++y) sum += float(image.data[std::size_t(y) * image.stride + std::size_t(x)]);
    return sum / float(bottom - top + 1);
}

// Max minus min of the band's column means over the columns [from, to),
// clipped to the image.
float contrast(const KiroImageViewConst<unsigned char>& image, int top, int bottom, float from, float to)
{
    const long first = std::max(0L, std::lround(from));
    const long last = std::min(long(image.width), std::lround(to));
    if (first >= last) return 0.0f;
    float lo = 255.0f, hi = 0.0f;
    for (long x = first; x < last; ++x) {
        const float v = columnMean(image, x, top, bottom);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    return hi - lo;
}

// A module's width at the ends of a symbol curved by `degrees` over the mean
// module width: the cylinder shows the arc's ends foreshortened by the
// cosine of half the angle, and the whole arc by sin(a) / a of a = half the angle.
float endModuleShare(float degrees)
{
    if (!(degrees > 0.0f) || degrees > 180.0f) return 1.0f;
    const float half = 0.5f * degrees * 3.14159265358979f / 180.0f;
    return std::cos(half) * half / std::sin(half);
}

} // namespace

bool quietBeside(const KiroImageViewConst<unsigned char>& image, float left, float right, int centreRow,
                 int32_t bcType, float curvatureDegrees)
{
    if (!std::isfinite(left) || !std::isfinite(right) || !(right > left) || centreRow < 0 || centreRow >= int(image.height) || image.data == nullptr) return false;
    const int top = std::max(0, centreRow - bandHalfRows);
    const int bottom = std::min(int(image.height) - 1, centreRow + bandHalfRows);
    const float module = (right - left) / symbolModules(bcType) * endModuleShare(curvatureDegrees);
    const float slack = edgeSlackModules * module, zone = quietModules * module;
    const float limit = maxContrastShare * contrast(image, top, bottom, left, right);
    return contrast(image, top, bottom, left - slack - zone, left - slack) <= limit &&
           contrast(image, top, bottom, right + slack, right + slack + zone) <= limit;
}

} // namespace vexo
