#pragma once

// A caller's frame as the reader takes it: the pixels are not copied, and the
// view says how they are laid out, so that a buffer of one layout is never
// read as another.

#include "VexoExport.h"

#include <cstddef>
#include <cstdint>

namespace vexo {

enum class PixelFormat {
    Grey, // one byte a pixel (a camera's Y plane)
    RGB,  // three bytes: red, green, blue
    RGBA, // four bytes: red, green, blue, alpha (ignored)
    BGRA, // four bytes: blue, green, red, alpha (ignored)
};

constexpr int bytesPerPixel(PixelFormat format) {
    return format == PixelFormat::Grey ? 1 : format == PixelFormat::RGB ? 3 : 4;
}

class VEXO_API ImageView {
public:
    // The frame at `data`, `size` bytes long, `width` x `height` pixels of
    // `format`, rows `rowStride` bytes apart (0: packed rows). Throws
    // std::invalid_argument when the view does not fit in the buffer (a grey
    // buffer given as RGBA, say), when a side is 0 or over 65535 pixels, or
    // when a row is longer than the stride.
    ImageView(const void* data, std::size_t size, int width, int height, PixelFormat format,
              std::ptrdiff_t rowStride = 0);

    const std::uint8_t* data() const { return pixels; }
    int width() const { return w; }
    int height() const { return h; }
    PixelFormat format() const { return fmt; }
    std::ptrdiff_t rowStride() const { return stride; }
    const std::uint8_t* row(int y) const { return pixels + std::ptrdiff_t(y) * stride; }

private:
    const std::uint8_t* pixels;
    int w;
    int h;
    PixelFormat fmt;
    std::ptrdiff_t stride;
};

} // namespace vexo
