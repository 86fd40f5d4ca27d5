/*
 * Turns rendered frames into a 4:2:0 video file. The constructor opens it and writes the header,
 * write() converts a frame with y4mPlanes() and appends it, and finish() closes the file and
 * reports the result. Errors stay in the stream's state between calls, so a caller can write every
 * frame and test once at the end.
 */
#include "synth/Y4mWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

namespace synthtool {

namespace {

// Chroma can round past a byte: pure blue gives U = 128 + 0.5 * 255 = 255.5, which lround makes
// 256 and the clamp 255. A plain cast would wrap it to 0.
uint8_t toByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

std::string y4mSizeProblem(int width, int height) {
    if (width % 2 == 0 && height % 2 == 0) return {};
    return "the frame size must be even for 4:2:0 video, not " + std::to_string(width) + "x" +
           std::to_string(height);
}

std::string y4mHeader(int width, int height, int fps) {
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
           std::to_string(fps) + ":1 Ip A1:1 C420jpeg\n";
}

std::vector<uint8_t> y4mPlanes(const synth::Frame& frame) {
    const size_t w = static_cast<size_t>(frame.width), h = static_cast<size_t>(frame.height);
    const size_t cw = w / 2, ch = h / 2;
    // A 4 x 2 frame takes 12 bytes: Y in 0 to 7, U in 8 and 9, V in 10 and 11. The fill of 128 is
    // the neutral chroma that the grey branch leaves in place.
    std::vector<uint8_t> planes(w * h + 2 * cw * ch, 128);
    if (frame.channels == 1) {
        std::copy(frame.pixels.begin(), frame.pixels.end(), planes.begin());
        return planes;
    }
    const uint8_t* rgb = frame.pixels.data();
    for (size_t k = 0; k < w * h; ++k)
        planes[k] = toByte(0.299 * rgb[3 * k] + 0.587 * rgb[3 * k + 1] + 0.114 * rgb[3 * k + 2]);
    uint8_t* u = planes.data() + w * h;
    uint8_t* v = u + cw * ch;
    for (size_t j = 0; j < ch; ++j) {
        for (size_t i = 0; i < cw; ++i) {
            // The mean colour of the 2 x 2 pixels.
            double r = 0, g = 0, b = 0;
            for (size_t p : {2 * j * w + 2 * i, 2 * j * w + 2 * i + 1, (2 * j + 1) * w + 2 * i,
                             (2 * j + 1) * w + 2 * i + 1}) {
                r += 0.25 * rgb[3 * p];
                g += 0.25 * rgb[3 * p + 1];
                b += 0.25 * rgb[3 * p + 2];
            }
            u[j * cw + i] = toByte(128.0 - 0.168736 * r - 0.331264 * g + 0.5 * b);
            v[j * cw + i] = toByte(128.0 + 0.5 * r - 0.418688 * g - 0.081312 * b);
        }
    }
    return planes;
}

Y4mWriter::Y4mWriter(std::string path, int width, int height, int fps)
    : path_(std::move(path)), width_(width), height_(height), out_(path_, std::ios::binary | std::ios::trunc),
      opened_(out_.is_open()) {
    out_ << y4mHeader(width, height, fps);
}

Y4mWriter::~Y4mWriter() {
    if (!finished_) discard();
}

void Y4mWriter::write(const synth::Frame& frame) {
    if (frame.width != width_ || frame.height != height_) {
        // The failbit sticks, so later frames are not written either, and finish() returns false
        // and discards the file.
        out_.setstate(std::ios::failbit);
        return;
    }
    const std::vector<uint8_t> planes = y4mPlanes(frame);
    out_ << "FRAME\n";
    out_.write(reinterpret_cast<const char*>(planes.data()), static_cast<std::streamsize>(planes.size()));
}

bool Y4mWriter::finish() {
    // Closing flushes the buffer, so the state is read only after it; a failed last flush would be
    // missed otherwise.
    if (out_.is_open()) out_.close();
    const bool written = static_cast<bool>(out_);
    if (!written) discard();
    // Set on failure too, as discard() has already run and the destructor need not repeat it.
    finished_ = true;
    return written;
}

void Y4mWriter::discard() {
    if (out_.is_open()) out_.close();
    // Only a file this writer created or emptied goes.
    std::error_code ec;
    if (opened_ && std::filesystem::is_regular_file(path_, ec)) std::filesystem::remove(path_, ec);
}

} // namespace synthtool
