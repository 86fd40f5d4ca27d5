#pragma once
// A YUV4MPEG2 (.y4m) video of rendered frames, in the form Chromium's fake
// camera reads (--use-file-for-fake-video-capture): the header line
// "YUV4MPEG2 W<width> H<height> F<fps>:1 Ip A1:1 C420jpeg", then per frame
// a line "FRAME" and the frame's planes, Y (width x height), then U and V
// (width / 2 x height / 2 each). The chroma is 4:2:0, so both sides must be
// even.
//
// A grey frame's pixels are its Y plane and its chroma is neutral (U = V =
// 128). A colour frame converts with BT.601 in full range (the JPEG form):
// Y = 0.299 R + 0.587 G + 0.114 B, Cb and Cr centred on 128, each chroma
// sample that of the mean colour of its 2 x 2 pixels (sited at their centre,
// as C420jpeg says).

#include "synth/FrameRenderer.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace synthtool {

// Empty when frames of width x height fit a 4:2:0 video, else why not.
std::string y4mSizeProblem(int width, int height);

// The header line of the file, with its newline.
std::string y4mHeader(int width, int height, int fps);

// The planes of one frame, Y, U, V (width * height * 3 / 2 bytes); the
// frame's size must be even.
std::vector<uint8_t> y4mPlanes(const synth::Frame& frame);

// Writes the file frame by frame. One that is not finished, or whose writing
// failed, is removed (a reader that meets its end within a frame, as
// Chromium's does, stops there), unless it is no regular file (/dev/null).
class Y4mWriter {
public:
    // Creates (or empties) `path` and writes the header.
    Y4mWriter(std::string path, int width, int height, int fps);
    ~Y4mWriter();
    Y4mWriter(const Y4mWriter&) = delete;
    Y4mWriter& operator=(const Y4mWriter&) = delete;

    // Whether everything so far reached the file.
    bool ok() const { return static_cast<bool>(out_); }
    // Appends a frame of the header's size.
    void write(const synth::Frame& frame);
    // Closes the file; true when all of it was written.
    bool finish();

private:
    void discard();

    std::string path_;
    int width_ = 0;
    int height_ = 0;
    std::ofstream out_;
    bool opened_ = false;
    bool finished_ = false;
};

} // namespace synthtool
