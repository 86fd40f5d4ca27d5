#pragma once
// The last steps of every frame, a symbol's or a scene without one: the
// illumination gradient, the specular highlight (glare), sensor noise and
// rounding to 8 bits, as RenderSettings describes them.

#include "synth/FrameRenderer.h"
#include "synth/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

// 0.299 R + 0.587 G + 0.114 B.
double luminance(const Rgb& c);

// `levels` as a grey frame sees them (each channel their luminance), or as
// they are in a colour one.
Rgb levelsFor(const Rgb& c, bool colour);

inline uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

class Exposure {
public:
    explicit Exposure(const RenderSettings& settings);

    // Writes pixel (x, y) of the frame before any 180-degree turn: each of
    // its `channels` scene levels lit, with glare and noise drawn from
    // `random` (channel by channel), rounded and clipped to 0 .. 255.
    void expose(const double* level, int x, int y, int channels, Random& random, uint8_t* out) const {
        const double gy = gradientY_ * ((y + 0.5) / height_ - 0.5);
        const double illum = std::max(0.0, 1.0 + gradientX_ * ((x + 0.5) / width_ - 0.5) + gy);
        for (int c = 0; c < channels; ++c) {
            double v = level[c] * illum;
            if (!glare_.empty()) v += glare_[x];
            if (noise_ > 0.0) v += noise_ * random.gaussian();
            out[c] = toByte(v);
        }
    }

private:
    double gradientX_ = 0.0, gradientY_ = 0.0, noise_ = 0.0;
    int width_ = 1, height_ = 1;
    std::vector<double> glare_; // per column; empty without glare
};

} // namespace synth
