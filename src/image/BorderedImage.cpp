/*
 * Prepares a pixel buffer with a zeroed frame and returns a view of the part inside it. The size
 * is checked first, then an owning image is reallocated or a borrowed one measured, and only then
 * is the frame cleared.
 */
#include "image/BorderedImage.h"

#include <algorithm>
#include <limits>

namespace {

void zeroColumns(float* row, uint32_t first, uint32_t last) {
    for (uint32_t x = first; x < last; ++x) row[x] = 0.0f;
}

} // namespace

KiroImageView<float> allocateBorderedImage(uint32_t w, uint32_t h, uint32_t border, KiroImage<float>& image) {
    // Summed in 64 bits, because w + 2 * border could wrap in 32 and pass the limit test.
    const uint64_t wantW = uint64_t(w) + 2 * uint64_t(border);
    const uint64_t wantH = uint64_t(h) + 2 * uint64_t(border);
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    if (wantW > limit || wantH > limit) return {};

    if (image.ownsData) {
        image.clear();
        image = KiroImage<float>(uint32_t(wantW), uint32_t(wantH));
    } else if (image.data == nullptr || image.width < wantW || image.height < wantH) {
        // A borrowed buffer that cannot hold the interior and its frame: an
        // empty view, and nothing is written.
        return {};
    }

    // Taken from the image, not the request, since a borrowed buffer may be larger and its rows
    // are W apart.
    const uint32_t W = image.width;
    const uint32_t H = image.height;
    const uint32_t b = border;
    for (uint32_t y = 0; y < b; ++y) zeroColumns(image.data + std::size_t(y) * W, 0, W);
    for (uint32_t y = b; y < H - b; ++y) {
        float* row = image.data + std::size_t(y) * W;
        zeroColumns(row, 0, b);
        zeroColumns(row, W - b, W);
    }
    for (uint32_t y = H - b; y < H; ++y) zeroColumns(image.data + std::size_t(y) * W, 0, W);

    return KiroImageView<float>(w, h, W, image.data + std::size_t(b) * W + b);
}
