#pragma once

// Frames and model files shared by the tests of this folder: renders of every
// symbol type (sharp, blurred, curved), a frame without a barcode and one of
// pure noise, in the grey and the packed colour layout the facade takes.

#include "synth/FrameRenderer.h"
#include "synth/Random.h"
#include "synth/Symbol.h"

#include <cstdint>
#include <string>
#include <vector>

namespace threads {

struct TestFrame {
    std::string name;
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> gray; // one byte per pixel
    std::vector<uint8_t> rgba; // four bytes per pixel, the fourth ignored
};

// An RGB render in both layouts; an empty frame when rendering fails.
TestFrame fromRgb(std::string name, int width, int height, const std::vector<uint8_t>& rgb);

TestFrame renderSymbol(const std::string& name, synth::SymbolType type, const std::string& digits,
                       synth::RenderSettings settings, uint64_t seed);

// Uniform random bytes.
TestFrame noiseFrame(int width, int height, uint64_t seed);
// A smooth texture of light and dark patches: a camera looking for a symbol.
TestFrame sceneFrame(int width, int height, uint64_t seed);

// The frames the thread test decodes: every type, sharp and blurred, a
// curved symbol, a scene and noise. 320 x 240, so that a run under the
// thread sanitizer stays short.
const std::vector<TestFrame>& mixedFrames();

// The HMM model files: data/models of the source tree when both files are
// there, else the small hand-made template file of the HMM tests (written
// under the build directory) and no blur model.
struct ModelPaths {
    std::string templates;
    std::string blurModel;
    bool trained = false;
};
const ModelPaths& modelPaths();

} // namespace threads
