/*
 * Wraps the grey plane in a view, runs the reader on it and keeps the texts of the barcodes marked
 * valid, so a rejected candidate counts as no reading.
 */
#include "compare/VexoReader.h"

namespace compare {

VexoReader::VexoReader(std::string name, const vexo::ReaderOptions& options)
    : name_(std::move(name)), reader_(options) {}

void VexoReader::read(const CompareFrame& frame, std::vector<std::string>& out) {
    out.clear();
    const vexo::ImageView view(frame.gray.data(), frame.gray.size(), int(frame.width), int(frame.height),
                               vexo::PixelFormat::Grey);
    for (const vexo::Barcode& b : reader_.read(view))
        if (b.valid) out.push_back(b.text);
}

} // namespace compare
