#pragma once

// Rendered frames in the layouts the facade takes.

#include "synth/FrameRenderer.h"
#include "synth/Symbol.h"

#include <cstdint>
#include <string>
#include <vector>

struct FacadeFrame {
    unsigned int width = 0;
    unsigned int height = 0;
    std::vector<uint8_t> gray; // one byte per pixel
    std::vector<uint8_t> rgba; // four bytes per pixel, the fourth ignored
    std::string reading;       // what a decoder must return
};

inline FacadeFrame renderFacadeFrame(synth::SymbolType type, const std::string& digits,
                                     synth::RenderSettings settings = {}, uint64_t seed = 1)
{
    FacadeFrame out;
    const auto symbol = synth::makeSymbol(type, digits);
    if (!symbol) return out;
    settings.colour = true;
    const auto frame = synth::renderFrame(*symbol, settings, seed);
    if (!frame) return out;
    out.width = unsigned(frame->width);
    out.height = unsigned(frame->height);
    out.reading = symbol->reading;
    const std::size_t count = std::size_t(frame->width) * frame->height;
    out.gray.resize(count);
    out.rgba.resize(4 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* p = &frame->pixels[3 * i];
        out.gray[i] = uint8_t((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        for (int c = 0; c < 3; ++c) out.rgba[4 * i + c] = p[c];
        out.rgba[4 * i + 3] = 0xA5; // must be ignored
    }
    return out;
}
