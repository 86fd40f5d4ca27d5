#pragma once

#include "image/BorderedImage.h"
#include "image/KiroImage.h"

#include <cstdint>

// A working image and the view of its interior. The image keeps a zero frame
// of `border` pixels around the view, which the filters read past the edges.
//
// Buffers are kept from frame to frame: fits() and framed() decide whether
// the present buffer can take an interior of a given size. Both insist on a
// buffer, since release() frees it but leaves the image's sizes as they were.
struct ImagePair {
    KiroImage<float> image;
    KiroImageView<float> view;

    // The buffer exists and can hold a w x h interior inside a frame of border.
    bool fits(uint32_t w, uint32_t h, uint32_t border) const {
        return image.hasBuffer() && uint64_t(image.width) >= uint64_t(w) + 2 * uint64_t(border) &&
               uint64_t(image.height) >= uint64_t(h) + 2 * uint64_t(border);
    }

    // The buffer exists and the view is exactly w x h.
    bool framed(uint32_t w, uint32_t h) const {
        return image.hasBuffer() && view.width == w && view.height == h;
    }

    // Points the view at a w x h interior at (border, border) of the present
    // buffer, which must fit it.
    void frame(uint32_t w, uint32_t h, uint32_t border) {
        view =
            KiroImageView<float>(w, h, image.width, image.data + std::size_t(border) * image.width + border);
    }

    // A fresh buffer of (w + 2 border) x (h + 2 border) with a zero frame.
    void allocate(uint32_t w, uint32_t h, uint32_t border) {
        view = allocateBorderedImage(w, h, border, image);
    }

    // Frees the buffer; the view is emptied with it.
    void release() {
        image.clear();
        view = KiroImageView<float>();
    }
};
