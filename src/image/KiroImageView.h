#pragma once

#include <cstddef>
#include <cstdint>

// Windows onto pixels owned by someone else. Pixel (x, y) is the element at
// data + y * stride + x; stride counts elements, not bytes. A view is valid only
// as long as the buffer under it: clearing or reallocating the image
// invalidates every view into it.
//
// Neither view checks coordinates: callers pass windows whose extents fit.

template <typename T>
class KiroImageViewConst;

template <typename T>
class KiroImage;

template <typename T>
class KiroImageView {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    T* data = nullptr;

    KiroImageView() = default;
    KiroImageView(uint32_t w, uint32_t h, uint32_t rowStride, T* pixels)
        : width(w), height(h), stride(rowStride), data(pixels) {}
    // The whole image: stride equals the image's width.
    explicit KiroImageView(KiroImage<T>& image)
        : KiroImageView(image.width, image.height, image.width, image.data) {}
    KiroImageView(const KiroImageView&) = default;
    KiroImageView& operator=(const KiroImageView&) = default;
    virtual ~KiroImageView() = default;

    bool empty() const { return width == 0 || height == 0; }
    T* row(uint32_t y) const { return data + std::size_t(y) * stride; }
    T& operator()(uint32_t x, uint32_t y) const { return row(y)[x]; }

    // The w x h window whose top-left pixel is (x0, y0); it keeps this stride.
    KiroImageView subView(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) const {
        return KiroImageView(w, h, stride, row(y0) + x0);
    }
};

template <typename T>
class KiroImageViewConst {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    const T* data = nullptr;

    KiroImageViewConst() = default;
    KiroImageViewConst(uint32_t w, uint32_t h, uint32_t rowStride, const T* pixels)
        : width(w), height(h), stride(rowStride), data(pixels) {}
    // A mutable view converts to a read-only one with the same four fields.
    KiroImageViewConst(const KiroImageView<T>& view)
        : KiroImageViewConst(view.width, view.height, view.stride, view.data) {}
    explicit KiroImageViewConst(const KiroImage<T>& image)
        : KiroImageViewConst(image.width, image.height, image.width, image.data) {}
    KiroImageViewConst(const KiroImageViewConst&) = default;
    KiroImageViewConst& operator=(const KiroImageViewConst&) = default;
    virtual ~KiroImageViewConst() = default;

    bool empty() const { return width == 0 || height == 0; }
    const T* row(uint32_t y) const { return data + std::size_t(y) * stride; }
    const T& operator()(uint32_t x, uint32_t y) const { return row(y)[x]; }

    KiroImageViewConst subView(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) const {
        return KiroImageViewConst(w, h, stride, row(y0) + x0);
    }
};

// Lets a routine that takes a read-only view deduce its pixel type from the
// other arguments, so a mutable view can be passed there without naming T.
template <typename T>
struct KiroNonDeduced {
    using type = T;
};
template <typename T>
using KiroViewConstArg = KiroImageViewConst<typename KiroNonDeduced<T>::type>;
