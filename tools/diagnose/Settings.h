#pragma once
// What a diagnosis is asked to do, and the colour frame it works on.

#include "api/DecodeAlgorithm.h"
#include "decode/ImageLoad.h"
#include "image/KiroImageView.h"
#include "image/KiroPixel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace diagnose {

struct Settings {
    DecodeAlgorithm algorithm = DECODE_HYBRID; // DECODE_HYBRID or DECODE_HMM
    int profile = 0;                           // the scan-line decoder's and the facade's
    int rowOffset = 0;
    bool overrideBlur = false;
    float blur = 0.0f; // with overrideBlur: the blur every type is decoded with
    std::string templates;
    std::string blurModel;
};

// The image as the colour pipeline takes it: a grey image is expanded to RGB.
struct ColourFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<KiroRGB> pixels;

    explicit ColourFrame(const decodetool::LoadedImage& image);
    KiroImageView<KiroRGB> view() { return KiroImageView<KiroRGB>(width, height, width, pixels.data()); }
};

} // namespace diagnose
