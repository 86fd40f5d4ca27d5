#include "decode/ImageTurn.h"

#include <algorithm>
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

} // namespace decodetool
