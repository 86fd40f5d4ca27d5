// The Python module's native part, vexo._vexo: the reader and its barcodes.
// The package (vexo/__init__.py) turns numpy arrays and PIL images into the
// buffers taken here and keyword arguments into the options.

#include "vexo/Reader.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace {

// Compares name with each choice in list order, by exact and case-sensitive match, and returns the
// value of the first that fits. Callers spell out T because the compiler cannot deduce it from a
// braced list.
template <typename T>
T parse(const std::string& name, const std::vector<std::pair<const char*, T>>& choices, const char* what) {
    for (const auto& [text, value] : choices)
        if (name == text) return value;
    // Reached only when nothing matched. For mode "fast" the message ends up as: unknown mode
    // 'fast' (one of scan, plain).
    std::string known;
    for (const auto& choice : choices) known += std::string(known.empty() ? "" : ", ") + choice.first;
    throw py::value_error(std::string("unknown ") + what + " '" + name + "' (one of " + known + ")");
}

vexo::Format formatNamed(const std::string& name) {
    return parse<vexo::Format>(name,
                               {{"ean13", vexo::Format::EAN13},
                                {"upca", vexo::Format::UPCA},
                                {"ean8", vexo::Format::EAN8},
                                {"upce", vexo::Format::UPCE}},
                               "format");
}

// Turns the plain Python values into reader options. Any unknown name throws out of here as a
// ValueError, so no reader is constructed from half-understood options.
vexo::ReaderOptions optionsOf(const std::string& algorithm, const std::string& mode, const std::string& templates,
                              const std::string& blurModel, int profile, const std::vector<std::string>& formats,
                              float curvature, int rowOffset) {
    vexo::ReaderOptions o;
    o.algorithm = parse<vexo::Algorithm>(algorithm,
                                         {{"hybrid", vexo::Algorithm::Hybrid},
                                          {"scanline", vexo::Algorithm::ScanLine},
                                          {"hmm", vexo::Algorithm::HMM}},
                                         "algorithm");
    o.mode = parse<vexo::Mode>(mode, {{"scan", vexo::Mode::Scan}, {"plain", vexo::Mode::Plain}}, "mode");
    o.templateModelPath = templates;
    o.blurModelPath = blurModel;
    o.deviceProfile = profile;
    // Appended in the caller's order, duplicates included; an empty list leaves o.formats as
    // ReaderOptions set it up.
    for (const std::string& f : formats) o.formats.push_back(formatNamed(f));
    o.curvature = curvature;
    o.rowOffset = rowOffset;
    return o;
}

py::tuple pointOf(const vexo::Point& p) { return py::make_tuple(p.x, p.y); }

// A view of a C-contiguous uint8 buffer of height x width (x channels)
// pixels; the caller's checks have made it so, and ImageView checks its size.
// The buffer stays referenced by the caller's arguments while a decode runs
// without the interpreter lock.
vexo::ImageView viewOf(const py::buffer& pixels, int width, int height, const std::string& layout) {
    const vexo::PixelFormat format = parse<vexo::PixelFormat>(layout,
                                                              {{"grey", vexo::PixelFormat::Grey},
                                                               {"rgb", vexo::PixelFormat::RGB},
                                                               {"rgba", vexo::PixelFormat::RGBA},
                                                               {"bgra", vexo::PixelFormat::BGRA}},
                                                              "pixel format");
    const py::buffer_info info = pixels.request();
    // itemsize is the width of one element in bytes, so a uint16 array (2) is refused. The stride
    // check below relies on this, as it counts from a step of 1.
    if (info.itemsize != 1) throw py::type_error("pixels must be bytes (uint8)");
    // The view reads info.size bytes from info.ptr: only a buffer whose bytes
    // lie packed, in order, holds them all.
    py::ssize_t step = 1;
    // Walks from the innermost dimension outwards, with step the stride a packed buffer must have
    // there. For 480 x 640 x 3 that is 1, then 3, then 1920; a slice taking every second column
    // has stride 6 where 3 is expected and is refused.
    for (std::size_t d = info.ndim; d-- > 0;) {
        // A dimension of length 1 is never stepped along, so its stride says nothing about the
        // packing and is not compared.
        if (info.shape[d] > 1 && info.strides[d] != step)
            throw py::value_error("pixels must be a C-contiguous buffer (numpy.ascontiguousarray makes one)");
        step *= info.shape[d];
    }
    // info.size counts elements, which equals bytes only because itemsize is 1.
    return vexo::ImageView(info.ptr, std::size_t(info.size), width, height, format);
}

// The view is made while the interpreter lock is still held, since requesting the buffer and
// raising its errors touch Python objects. Only the read itself runs unlocked. The lock is taken
// back when the function is left, by return or by exception, before pybind11 converts the barcodes
// or the error for Python.
std::vector<vexo::Barcode> readBuffer(vexo::Reader& reader, const py::buffer& pixels, int width, int height,
                                      const std::string& layout) {
    const vexo::ImageView view = viewOf(pixels, width, height, layout);
    py::gil_scoped_release unlocked;
    return reader.read(view);
}

// Seconds per read of the same buffer, timed in C++ over `repeats` reads:
// what a call costs without the Python side, for the benchmark beside it.
double timeRead(vexo::Reader& reader, const py::buffer& pixels, int width, int height, const std::string& layout,
                int repeats) {
    const vexo::ImageView view = viewOf(pixels, width, height, layout);
    // Released once for all the reads, so the cost of giving up and retaking the lock stays out of
    // the timing.
    py::gil_scoped_release unlocked;
    reader.read(view); // the first read sizes the buffers
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) reader.read(view);
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // With repeats at 0 or below the loop does not run, and the divisor of 1 avoids a division by
    // zero.
    return spent.count() / std::max(1, repeats);
}

} // namespace

// The name given here must match the name the extension is imported under. Barcode is registered
// before _Reader so that the generated signature of read can show its Python name.
PYBIND11_MODULE(_vexo, m) {
    m.doc() = "Native part of the vexo barcode reader";

    // Derives from RuntimeError, so Python code catching that also catches vexo::Error. Bad option
    // names stay ValueErrors.
    py::register_exception<vexo::Error>(m, "Error", PyExc_RuntimeError);

    // No constructor is bound, so Python gets barcodes only from a read and cannot assign to their
    // properties.
    py::class_<vexo::Barcode>(m, "Barcode", "A barcode read from a frame")
        .def_property_readonly("format", [](const vexo::Barcode& b) { return vexo::formatName(b.format); },
                               "'EAN-13', 'UPC-A', 'EAN-8' or 'UPC-E'")
        .def_readonly("text", &vexo::Barcode::text, "the digits, check digit included")
        .def_readonly("valid", &vexo::Barcode::valid)
        .def_readonly("confidence", &vexo::Barcode::confidence, "the decoder's probability, at most 1")
        .def_property_readonly("start", [](const vexo::Barcode& b) { return pointOf(b.start); },
                               "(x, y) of the start of the first bar, pixels")
        .def_property_readonly("end", [](const vexo::Barcode& b) { return pointOf(b.end); },
                               "(x, y) of the end of the last bar, pixels")
        .def_property_readonly(
            "corners",
            [](const vexo::Barcode& b) -> py::object {
                // The return type is declared as py::object because the two branches return
                // different types, None and a list.
                if (!b.hasCorners) return py::none();
                // A new list on each access: changing it in Python does not alter the barcode.
                py::list corners;
                for (const vexo::Point& p : b.corners) corners.append(pointOf(p));
                return corners;
            },
            "the symbol's box as four (x, y) points, or None in plain mode")
        .def_readonly("blurred", &vexo::Barcode::blurred, "read by the HMM decoder from a blurred frame")
        .def_property_readonly(
            "add_on",
            [](const vexo::Barcode& b) -> py::object {
                // An empty string stands for no add-on and becomes None, so Python can test for it
                // directly.
                if (b.addOn.empty()) return py::none();
                return py::str(b.addOn);
            },
            "the 2 or 5 digits of an EAN-2 or EAN-5 add-on beside the symbol, or None")
        .def("__repr__", [](const vexo::Barcode& b) {
            return std::string("<vexo.Barcode ") + vexo::formatName(b.format) + " " + b.text + ">";
        });

    // No argument has a default here, so the caller must supply every one, by position or keyword.
    // The bound functions take the Reader as their first parameter, which pybind11 fills with
    // self.
    py::class_<vexo::Reader>(m, "_Reader")
        .def(py::init([](const std::string& algorithm, const std::string& mode, const std::string& templates,
                         const std::string& blurModel, int profile, const std::vector<std::string>& formats,
                         float curvature, int rowOffset) {
                 // Options are parsed inside the factory, so a bad name surfaces as an exception
                 // from the Python constructor call.
                 return vexo::Reader(
                     optionsOf(algorithm, mode, templates, blurModel, profile, formats, curvature, rowOffset));
             }),
             py::arg("algorithm"), py::arg("mode"), py::arg("templates"), py::arg("blur_model"), py::arg("profile"),
             py::arg("formats"), py::arg("curvature"), py::arg("row_offset"))
        .def("read", &readBuffer, py::arg("pixels"), py::arg("width"), py::arg("height"), py::arg("layout"))
        .def("_time_read", &timeRead, py::arg("pixels"), py::arg("width"), py::arg("height"), py::arg("layout"),
             py::arg("repeats"));
}
