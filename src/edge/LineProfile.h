#pragma once
// Grey profiles along lines of an 8-bit grey image, for the line reader: a
// row, a column, or the segment between two points at any angle. Each
// sample is the mean of a few bilinear reads across the line, one pixel
// apart; whatever of the line lies outside the image is left out.

#include "image/KiroImageView.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexo::edge {

// Pixel (x, y) is data[y * stride + x]; its centre is the point (x, y).
struct GreyView {
    const uint8_t* data = nullptr;
    int width = 0, height = 0;
    std::ptrdiff_t stride = 0;

    GreyView() = default;
    GreyView(const uint8_t* pixels, int w, int h, std::ptrdiff_t rowStride)
        : data(pixels), width(w), height(h), stride(rowStride) {}
    GreyView(const KiroImageViewConst<unsigned char>& view)
        : GreyView(view.data, int(view.width), int(view.height), std::ptrdiff_t(view.stride)) {}
    GreyView(const KiroImageView<unsigned char>& view)
        : GreyView(view.data, int(view.width), int(view.height), std::ptrdiff_t(view.stride)) {}

    // Pixels to read, dimensions positive and rows no shorter than the width.
    bool valid() const;
};

// Where the samples of a profile lie: sample i is centred on the image point
// (x0 + i dx, y0 + i dy), and covers profile positions [i, i + 1), so
// profile position t is the point at x0 + (t - 0.5) dx.
struct SampledLine {
    float x0 = 0.0f, y0 = 0.0f, dx = 0.0f, dy = 0.0f;
    int count = 0; // 0: the line missed the image (or bad arguments)

    void pointAt(float t, float& x, float& y) const {
        x = x0 + (t - 0.5f) * dx;
        y = y0 + (t - 0.5f) * dy;
    }
};

// The segment from A to B, clipped to the image, one sample a pixel of its
// length; each sample the mean of `across` reads (1 to 15) spread across the
// line, those outside the image left out. `out` is resized to the count.
// End points must be finite and within 2^24 pixels of the origin.
SampledLine sampleLine(const GreyView& image, float ax, float ay, float bx, float by, int across,
                       std::vector<float>& out);
// Clips the segment from (ax, ay) to (ax + dx, ay + dy) to the box
// [0, xMax] x [0, yMax]: whether any of it is inside, and the parameters
// [t0, t1] of that part (Liang-Barsky).
bool clipSegment(double ax, double ay, double dx, double dy, double xMax, double yMax, double& t0, double& t1);
// Row y left to right and column x top to bottom, `across` neighbouring rows
// or columns averaged (those in the image).
SampledLine sampleRow(const GreyView& image, int y, int across, std::vector<float>& out);
SampledLine sampleColumn(const GreyView& image, int x, int across, std::vector<float>& out);

} // namespace vexo::edge
