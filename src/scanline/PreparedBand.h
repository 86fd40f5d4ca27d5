#pragma once

#include "image/KiroImageView.h"

#include <cstdint>

// The band that preparation hands to the later stages: views of the
// resampled planes (the colour ones empty for a grey frame) and of the
// prepared grey band, sharpened and scaled to [0, 1], that the edge search
// reads; and what the frame was.
struct PreparedBand {
    KiroImageView<float> red, green, blue;
    KiroImageView<float> gray;
    uint16_t inputWidth = 0; // the frame's width, in pixels
    bool grayInput = false;  // the frame was grey, not colour
};
