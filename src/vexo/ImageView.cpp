/*
 * Checks a caller's buffer against the frame it is said to hold, and throws before a view exists
 * when the two do not match. The view keeps only the pointer, so the buffer must outlive it.
 */
#include "vexo/ImageView.h"

#include <stdexcept>
#include <string>

namespace vexo {

namespace {

constexpr int maxSide = 65535;

} // namespace

ImageView::ImageView(const void* data, std::size_t size, int width, int height, PixelFormat format,
                     std::ptrdiff_t rowStride)
    : pixels(static_cast<const std::uint8_t*>(data)), w(width), h(height), fmt(format), stride(rowStride) {
    if (!data) throw std::invalid_argument("vexo::ImageView: no pixels");
    // Comes before the size arithmetic: a height of 0 would wrap height - 1 when it is made
    // unsigned.
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        throw std::invalid_argument("vexo::ImageView: a frame of " + std::to_string(width) + " x " +
                                    std::to_string(height) + " pixels (1 to 65535 a side)");
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(width) * bytesPerPixel(format);
    if (stride == 0) stride = rowBytes;
    // Refuses a negative stride as well, which the unsigned product below depends on.
    if (stride < rowBytes)
        throw std::invalid_argument("vexo::ImageView: rows of " + std::to_string(rowBytes) +
                                    " bytes do not fit a stride of " + std::to_string(stride));
    // The last row need not be padded to the stride.
    const std::size_t needed = std::size_t(stride) * std::size_t(height - 1) + std::size_t(rowBytes);
    // For 100 x 50 RGB pixels at a stride of 304, 304 * 49 + 300 = 15196 bytes are enough. A
    // larger buffer is accepted.
    if (size < needed)
        throw std::invalid_argument("vexo::ImageView: " + std::to_string(width) + " x " + std::to_string(height) +
                                    " pixels of " + std::to_string(bytesPerPixel(format)) +
                                    " bytes need " + std::to_string(needed) + " bytes, the buffer has " +
                                    std::to_string(size));
}

} // namespace vexo
