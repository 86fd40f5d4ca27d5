#pragma once
// Frames rendered by synth/ and handed to the scan-line decoder.

#include "image/KiroImageView.h"
#include "image/KiroPixel.h"
#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace scanline_test {

inline KiroImageView<unsigned char> greyView(synth::Frame& frame) {
    return KiroImageView<unsigned char>(uint32_t(frame.width), uint32_t(frame.height), uint32_t(frame.width),
                                        frame.pixels.data());
}

inline KiroImageView<KiroRGB> colourView(synth::Frame& frame) {
    static_assert(sizeof(KiroRGB) == 3, "packed RGB");
    return KiroImageView<KiroRGB>(uint32_t(frame.width), uint32_t(frame.height), uint32_t(frame.width),
                                  reinterpret_cast<KiroRGB*>(frame.pixels.data()));
}

// A random valid number for the type (without its check digit, which
// makeSymbol adds). UPC-E numbers use number system 0 or 1.
inline std::string randomDigits(synth::SymbolType type, std::mt19937& rng) {
    const int count = type == synth::SymbolType::EAN13 ? 12 : type == synth::SymbolType::UPCA ? 11 : 7;
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (int i = 0; i < count; ++i) s.push_back(char('0' + digit(rng)));
    if (type == synth::SymbolType::UPCE) s[0] = char('0' + (digit(rng) & 1));
    // An EAN-13 starting with 0 is a UPC-A; keep the two kinds apart.
    if (type == synth::SymbolType::EAN13 && s[0] == '0') s[0] = '4';
    return s;
}

} // namespace scanline_test

namespace scanline_test {

// A frame without a barcode: 0 sensor noise, 1 a random texture, 2 stripes of
// random widths like a line of text seen edge-on.
inline synth::Frame emptyFrame(int kind, bool colour, uint32_t seed) {
    std::mt19937 rng(seed);
    synth::Frame f;
    f.width = 640;
    f.height = 480;
    f.channels = colour ? 3 : 1;
    f.pixels.resize(std::size_t(f.width) * f.height * f.channels);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_int_distribution<int> level(0, 255), run(1, 12);
    std::vector<double> stripes(std::size_t(f.width), 128);
    for (int x = 0, dark = 0; x < f.width; dark ^= 1)
        for (int i = run(rng); i > 0 && x < f.width; --i) stripes[std::size_t(x++)] = dark ? 30 : 220;
    std::vector<double> texture(f.pixels.size());
    for (double& v : texture) v = level(rng);
    for (std::size_t i = 0; i < f.pixels.size(); ++i) {
        const int x = int(i / f.channels) % f.width;
        double v = 128 + 40 * gauss(rng);
        if (kind == 1) v = 0.5 * (texture[i] + texture[(i + f.channels) % texture.size()]);
        if (kind == 2) v = stripes[std::size_t(x)] + 4 * gauss(rng);
        f.pixels[i] = uint8_t(std::min(255.0, std::max(0.0, std::round(v))));
    }
    return f;
}

} // namespace scanline_test
