#pragma once
// Running a command-line program of the build, and writing test images in
// each format it reads.

#include "synth/FrameRenderer.h"

#include <string>
#include <vector>

namespace tooltest {

struct RunResult {
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs build/bin/`program` with `args` (no shell between), its standard
// output and error captured through files in `scratchDir`.
RunResult runTool(const std::string& program, const std::vector<std::string>& args,
                  const std::string& scratchDir);
// The same for a program anywhere (a copy of one of the build, say), its
// standard input read from `input`.
RunResult runBinary(const std::string& binary, const std::vector<std::string>& args,
                    const std::string& scratchDir, const std::string& input = "/dev/null");

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    const std::string& root() const { return dir; }

private:
    std::string dir;
};

// A frame of one channel or three; `channels` 2 and 4 add an opaque alpha
// channel to the grey or colour pixels.
struct TestImage {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;
};

TestImage fromFrame(const synth::Frame& frame);
TestImage withAlpha(const TestImage& image);
// Clockwise by 90 degrees.
TestImage turned90(const TestImage& image);

// Writes `image` as the format of `path`'s extension: .png, .jpg, .bmp,
// .gif (grey only), .pgm (grey) or .ppm (colour). False on failure.
bool writeImage(const std::string& path, const TestImage& image);
bool writeFile(const std::string& path, const std::string& bytes);

// The sharp frame of `digits` of `type` that the tests decode.
synth::Frame renderSymbol(synth::SymbolType type, const std::string& digits,
                          synth::RenderSettings settings = {});

} // namespace tooltest
