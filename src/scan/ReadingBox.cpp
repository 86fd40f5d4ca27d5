#include "scan/ReadingBox.h"

#include "scan/BandLayout.h"

#include <cmath>

namespace vexo {

ScannedBarcode readingBox(const DecodeResult& reading, const BandGeometry& g, const BarRegion& r, bool whole,
                          const CylinderWarp* warp, const std::vector<BarRegion>& located)
{
    ScannedBarcode b;
    b.type = BCTypes(reading.bcType);
    b.number = reading.barcode;
    b.confidence = reading.probability;
    b.blurred = reading.usedWholeImageWidth;
    // Ends along the band where the decoder measured them (the HMM decoder
    // gives its limits without `hasBounds`), else the region's; the bars'
    // height is the region's.
    float left = reading.leftPos * float(g.width), right = reading.rightPos * float(g.width);
    if (!(right > left) || !std::isfinite(left) || !std::isfinite(right)) {
        const float margin = 0.5f * (float(g.width) * g.step - 2.0f * r.halfLength) / g.step;
        left = margin;
        right = float(g.width) - margin;
    }
    if (warp) {
        left = warp->at(left);
        right = warp->at(right);
    }
    // The ends on the band's centre line, moved onto the region's centre
    // line; the bars reach the region's half height either way of it.
    const float row = float(bandCentreRow) + 0.5f;
    float ends[2][2];
    g.toFrame(left, row, ends[0][0], ends[0][1]);
    g.toFrame(right, row, ends[1][0], ends[1][1]);
    const float vx = -g.uy, vy = g.ux; // points to the band's last row
    // Read across the whole frame, the bars' height is that of the located
    // region the reading lies in, if any, else the band's.
    BarRegion box = r;
    if (whole) {
        box.halfHeight = 0.5f * float(g.height) * g.rowStep;
        box.cx = 0.5f * (ends[0][0] + ends[1][0]);
        box.cy = 0.5f * (ends[0][1] + ends[1][1]);
        for (const BarRegion& q : located) {
            const float dx = box.cx - q.cx, dy = box.cy - q.cy;
            if (std::fabs(dx * q.ux + dy * q.uy) > q.halfLength || std::fabs(-dx * q.uy + dy * q.ux) > q.halfHeight)
                continue;
            box.cx = q.cx;
            box.cy = q.cy;
            box.halfHeight = q.halfHeight;
            break;
        }
    }
    for (auto& e : ends) {
        const float off = (e[0] - box.cx) * vx + (e[1] - box.cy) * vy;
        e[0] -= off * vx;
        e[1] -= off * vy;
    }
    const float h = box.halfHeight;
    b.corners[0] = {ends[0][0] - h * vx, ends[0][1] - h * vy};
    b.corners[1] = {ends[0][0] + h * vx, ends[0][1] + h * vy};
    b.corners[2] = {ends[1][0] + h * vx, ends[1][1] + h * vy};
    b.corners[3] = {ends[1][0] - h * vx, ends[1][1] - h * vy};
    return b;
}

} // namespace vexo
