#pragma once

// The library's C++ interface: a reader of EAN-13, UPC-A, EAN-8 and UPC-E
// symbols in camera frames.
//
//     vexo::Reader reader;   // the hybrid decoder with the default models
//     const vexo::ImageView frame(pixels, size, width, height, vexo::PixelFormat::Grey);
//     for (const vexo::Barcode& b : reader.read(frame)) use(b.text);
//
// Threads: a reader serves one call at a time and keeps its decoders'
// buffers between calls, so that decoding frames of one size allocates
// nothing after the first (the list of barcodes returned is the caller's).
// Distinct readers share nothing: give each thread its own (a std::vector of
// readers is fine; readers move, they do not copy). A moved-from reader reads
// nothing until another is moved into it.

#include "VexoExport.h"
#include "vexo/Barcode.h"
#include "vexo/ImageView.h"
#include "vexo/Log.h"
#include "vexo/ReaderOptions.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexo {

// A reader that cannot be built as asked: a model file that cannot be read,
// or options out of range. what() says which.
class VEXO_API Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VEXO_API Reader {
public:
    // Throws vexo::Error when the options cannot be met.
    explicit Reader(const ReaderOptions& options = ReaderOptions());
    Reader(Reader&& other) noexcept;
    Reader& operator=(Reader&& other) noexcept;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();

    // The valid barcodes in the frame: in scan mode every one found,
    // strongest first; in plain mode at most one. Nothing is written to the
    // frame.
    std::vector<Barcode> read(const ImageView& frame);
    // The same for a frame that turns `rotationDegrees` clockwise (0, 90, 180
    // or 270) to stand upright, as a camera's sensor gives it: the plain band
    // (all of plain mode, and the scan's band for a blurred frame) crosses the
    // upright frame's centre row, read from a turned copy; the points stay in
    // the frame as given. Throws std::invalid_argument for another rotation.
    std::vector<Barcode> read(const ImageView& frame, int rotationDegrees);

    const ReaderOptions& options() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

// The folder of the default model files.
VEXO_API std::string defaultModelsDir();

} // namespace vexo
