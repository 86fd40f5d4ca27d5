/*
 * Maps points and bar regions between a camera frame and its upright turn; both directions take
 * the unturned frame's width and height, and any other rotation leaves coordinates unchanged.
 */
#include "scan/UprightFrame.h"

namespace vexo {

void toUpright(float x, float y, uint32_t width, uint32_t height, int rotation, float& ux, float& uy) {
    const float w = float(width), h = float(height);
    switch (rotation) {
    case 90:
        // No minus 1 as for pixel indices, since points are continuous: with h = 480, row 0's
        // centre y = 0.5 lands at 479.5, column 479's centre.
        ux = h - y, uy = x;
        return;
    case 180:
        ux = w - x, uy = h - y;
        return;
    case 270:
        ux = y, uy = w - x;
        return;
    default:
        ux = x, uy = y;
    }
}

void fromUpright(float ux, float uy, uint32_t width, uint32_t height, int rotation, float& x, float& y) {
    const float w = float(width), h = float(height);
    switch (rotation) {
    case 90:
        x = uy, y = h - ux;
        return;
    case 180:
        x = w - ux, y = h - uy;
        return;
    case 270:
        x = w - uy, y = ux;
        return;
    default:
        x = ux, y = uy;
    }
}

BarRegion toUpright(const BarRegion& r, uint32_t width, uint32_t height, int rotation) {
    BarRegion out = r;
    toUpright(r.cx, r.cy, width, height, rotation, out.cx, out.cy);
    // A direction turns with the frame; it keeps ux >= 0 (a symbol reads
    // along it or against it).
    float dx = r.ux, dy = r.uy;
    if (rotation == 90) dx = -r.uy, dy = r.ux;
    if (rotation == 180) dx = -r.ux, dy = -r.uy;
    if (rotation == 270) dx = r.uy, dy = -r.ux;
    // At 90 degrees, (0, 1) becomes (-1, 0) and is flipped to (1, 0); a vertical direction keeps
    // dy positive.
    if (dx < 0.0f || (dx == 0.0f && dy < 0.0f)) dx = -dx, dy = -dy;
    out.ux = dx, out.uy = dy;
    return out;
}

} // namespace vexo
