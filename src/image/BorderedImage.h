#pragma once

#include <cstdint>

#include "image/KiroImage.h"

// Gives image a frame of border zero pixels on every side of a w x h interior
// and returns the view of the interior (stride = the image's width).
//
// An owning image is reallocated to (w + 2 border) x (h + 2 border) on every
// call; callers first check whether the present image is large enough. A
// non-owning image is used with its own buffer, width and height, which must
// hold the interior and its frame. The interior is not cleared.
KiroImageView<float> allocateBorderedImage(uint32_t w, uint32_t h, uint32_t border, KiroImage<float>& image);
