// The reader as the JavaScript package sees it: readers are kept in slots
// and named by their slot, the pixels are copied by the caller into a buffer
// the slot owns (so that reading frames of one size allocates nothing), and
// every error comes back as a message, never as an exception across the
// boundary.

#include "vexo/Reader.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

using emscripten::val;

struct Slot {
    std::unique_ptr<vexo::Reader> reader;
    std::vector<std::uint8_t> pixels;
};

std::vector<Slot> slots;
std::string lastError;

Slot* slotOf(int handle) {
    if (handle < 0 || std::size_t(handle) >= slots.size() || !slots[std::size_t(handle)].reader) return nullptr;
    return &slots[std::size_t(handle)];
}

val point(const vexo::Point& p) {
    val o = val::object();
    o.set("x", p.x);
    o.set("y", p.y);
    return o;
}

val barcodeObject(const vexo::Barcode& b) {
    val o = val::object();
    o.set("format", std::string(vexo::formatName(b.format)));
    o.set("text", b.text);
    o.set("addOn", b.addOn);
    o.set("confidence", b.confidence);
    o.set("blurred", b.blurred);
    o.set("start", point(b.start));
    o.set("end", point(b.end));
    if (b.hasCorners) {
        val corners = val::array();
        for (const vexo::Point& p : b.corners) corners.call<void>("push", point(p));
        o.set("corners", corners);
    } else {
        o.set("corners", val::null());
    }
    return o;
}

// Options by number, as index.js maps them: algorithm 0 scan-line, 1 hybrid,
// 2 HMM; mode 0 scan, 1 plain; formats a string of format numbers ("013").
// Returns the new reader's handle, or -1 with lastError set.
int openReader(int algorithm, int mode, const std::string& formats, float curvature, int rowOffset,
               int deviceProfile, const std::string& templates, const std::string& blurModel) {
    vexo::ReaderOptions o;
    o.algorithm = algorithm == 0 ? vexo::Algorithm::ScanLine
                  : algorithm == 2 ? vexo::Algorithm::HMM
                                   : vexo::Algorithm::Hybrid;
    o.mode = mode == 1 ? vexo::Mode::Plain : vexo::Mode::Scan;
    for (char c : formats) {
        if (c < '0' || c > '3') {
            lastError = "vexo: an unknown format";
            return -1;
        }
        o.formats.push_back(vexo::Format(c - '0'));
    }
    o.curvature = curvature;
    o.rowOffset = rowOffset;
    o.deviceProfile = deviceProfile;
    o.templateModelPath = templates;
    o.blurModelPath = blurModel;
    try {
        Slot slot;
        slot.reader = std::make_unique<vexo::Reader>(o);
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].reader) {
                slots[i] = std::move(slot);
                return int(i);
            }
        slots.push_back(std::move(slot));
        return int(slots.size() - 1);
    } catch (const std::exception& e) {
        lastError = std::string("vexo: ") + e.what();
        return -1;
    }
}

void closeReader(int handle) {
    if (Slot* s = slotOf(handle)) *s = Slot{};
}

// The address of the reader's pixel buffer, grown to `size` bytes; 0 when
// the reader is gone or the memory cannot grow.
std::uintptr_t pixelBuffer(int handle, std::size_t size) {
    Slot* s = slotOf(handle);
    if (!s) return 0;
    try {
        if (s->pixels.size() < size) s->pixels.resize(size);
    } catch (const std::exception&) {
        return 0;
    }
    return reinterpret_cast<std::uintptr_t>(s->pixels.data());
}

// The barcodes of the frame in the reader's buffer: an array, or a string
// saying why the frame could not be read.
val readFrame(int handle, std::size_t size, int width, int height, int format, int rowStride) {
    Slot* s = slotOf(handle);
    if (!s) return val(std::string("vexo: the reader is closed"));
    if (size > s->pixels.size()) return val(std::string("vexo: the pixels were not copied in"));
    try {
        const vexo::ImageView frame(s->pixels.data(), size, width, height, vexo::PixelFormat(format), rowStride);
        val out = val::array();
        for (const vexo::Barcode& b : s->reader->read(frame)) out.call<void>("push", barcodeObject(b));
        return out;
    } catch (const std::exception& e) {
        return val(std::string("vexo: ") + e.what());
    }
}

std::string takeLastError() { return std::move(lastError); }

} // namespace

EMSCRIPTEN_BINDINGS(vexo) {
    emscripten::function("openReader", &openReader);
    emscripten::function("closeReader", &closeReader);
    emscripten::function("pixelBuffer", &pixelBuffer);
    emscripten::function("readFrame", &readFrame);
    emscripten::function("takeLastError", &takeLastError);
}
