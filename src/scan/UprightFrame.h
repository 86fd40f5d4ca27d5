#pragma once
// A camera frame as it stands upright: a sensor gives its frames turned by
// 0, 90, 180 or 270 degrees from the scene the display shows, and the plain
// band must cross the upright frame's centre row. The frame is turned into a
// buffer, and points are carried between the two frames. Points are in
// pixel units with pixel (i, j) covering [i, i + 1) x [j, j + 1).

#include "image/KiroImageView.h"
#include "locate/BarRegion.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo {

// Whether `degrees` is 0, 90, 180 or 270.
constexpr bool isQuarterTurn(int degrees) {
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// The frame turned `rotation` degrees clockwise (90, 180 or 270), in `pixels`.
template <typename T>
KiroImageViewConst<T> turnUpright(const KiroImageViewConst<T>& frame, int rotation, std::vector<T>& pixels) {
    const uint32_t w = frame.width, h = frame.height;
    const bool sideways = rotation != 180;
    const uint32_t outWidth = sideways ? h : w, outHeight = sideways ? w : h;
    pixels.resize(std::size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y) {
        const T* row = frame.data + std::size_t(y) * frame.stride;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t ux = rotation == 90 ? h - 1 - y : rotation == 180 ? w - 1 - x : y;
            const uint32_t uy = rotation == 90 ? x : rotation == 180 ? h - 1 - y : w - 1 - x;
            pixels[std::size_t(uy) * outWidth + ux] = row[x];
        }
    }
    return {outWidth, outHeight, outWidth, pixels.data()};
}

// A point of a width x height frame in the frame turned `rotation` degrees
// clockwise, and back.
void toUpright(float x, float y, uint32_t width, uint32_t height, int rotation, float& ux, float& uy);
void fromUpright(float ux, float uy, uint32_t width, uint32_t height, int rotation, float& x, float& y);

// A located region of the frame as it lies in the turned frame.
BarRegion toUpright(const BarRegion& r, uint32_t width, uint32_t height, int rotation);

} // namespace vexo
