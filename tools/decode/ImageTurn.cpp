/*
 * Turns packed 8-bit images clockwise, leaving the source untouched. Quarter turns move whole
 * pixels and lose nothing, while other angles are resampled, which blurs slightly and cuts off
 * corners. For a whole number of degrees the two are chained, quarter turn first, so the lossy
 * step stays within 45 degrees. All of it relies on the pixel buffer holding width x height x
 * channels bytes.
 */
#include "decode/ImageTurn.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace decodetool {

LoadedImage turnImage(const LoadedImage& image, int degrees) {
    if (degrees != 90 && degrees != 180 && degrees != 270) return image;

    const std::size_t w = image.width, h = image.height, c = std::size_t(image.channels);
    LoadedImage turned;
    turned.channels = image.channels;
    turned.width = degrees == 180 ? image.width : image.height;
    turned.height = degrees == 180 ? image.height : image.width;
    turned.pixels.resize(image.pixels.size());

    const std::size_t tw = turned.width;
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // Where source pixel (x, y) lands in the turned image.
            std::size_t tx = x, ty = y;
            // In an image 3 wide and 2 high, (0, 0) lands on (1, 0), the top right corner, and (2,
            // 1) on (0, 2).
            if (degrees == 90) {
                tx = h - 1 - y;
                ty = x;
            } else if (degrees == 180) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else {
                tx = y;
                ty = w - 1 - x;
            }
            const unsigned char* from = &image.pixels[(y * w + x) * c];
            std::copy(from, from + c, &turned.pixels[(ty * tw + tx) * c]);
        }
    }
    return turned;
}

LoadedImage tiltImage(const LoadedImage& image, double degrees) {
    const std::size_t w = image.width, h = image.height, c = std::size_t(image.channels);
    LoadedImage tilted;
    tilted.channels = image.channels;
    tilted.width = image.width;
    tilted.height = image.height;
    tilted.pixels.resize(image.pixels.size());
    // Must come before the centre is computed: the sides are unsigned, and 0 - 1 would wrap.
    if (w == 0 || h == 0) return tilted;

    const double a = degrees * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(a), sn = std::sin(a);
    const double cx = 0.5 * double(w - 1), cy = 0.5 * double(h - 1);
    auto at = [&](std::size_t x, std::size_t y, std::size_t k) {
        return double(image.pixels[(y * w + x) * c + k]);
    };
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) {
            // The source point that lands on (x, y), clamped to the image
            // (a corner turned in from outside repeats the edge), read
            // bilinearly.
            const double dx = double(x) - cx, dy = double(y) - cy;
            // This is the inverse rotation, from target back to source, so every target pixel gets
            // a value and no holes appear. With y pointing down, at 90 degrees the pixel right of
            // the centre reads the one above it, which is a clockwise turn.
            const double sx = std::clamp(cx + cs * dx + sn * dy, 0.0, double(w - 1));
            const double sy = std::clamp(cy - sn * dx + cs * dy, 0.0, double(h - 1));
            const std::size_t x0 = std::size_t(sx), y0 = std::size_t(sy);
            // In the last column or row the neighbour is the pixel itself, which keeps the reads
            // inside the buffer.
            const std::size_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const double fx = sx - double(x0), fy = sy - double(y0);
            for (std::size_t k = 0; k < c; ++k) {
                const double top = at(x0, y0, k) + fx * (at(x1, y0, k) - at(x0, y0, k));
                const double bottom = at(x0, y1, k) + fx * (at(x1, y1, k) - at(x0, y1, k));
                tilted.pixels[(y * w + x) * c + k] =
                    static_cast<unsigned char>(std::lround(top + fy * (bottom - top)));
            }
        }
    }
    return tilted;
}

LoadedImage orientImage(const LoadedImage& image, int degrees) {
    // The second remainder brings negative angles into 0..359: -100 becomes 260.
    const int d = ((degrees % 360) + 360) % 360;
    // Rounds to the nearest quarter, with 315 and up wrapping to 0: 260 gives 270 and a tilt of
    // -10.
    const int quarter = (d + 45) / 90 % 4 * 90;
    int tilt = d - quarter;
    // Only angles that wrapped to quarter 0 get here: 350 becomes -10. The tilt thus lies in
    // -45..44.
    if (tilt > 180) tilt -= 360;
    if (tilt == 0) return quarter == 0 ? image : turnImage(image, quarter);
    return tiltImage(quarter == 0 ? image : turnImage(image, quarter), tilt);
}

} // namespace decodetool
