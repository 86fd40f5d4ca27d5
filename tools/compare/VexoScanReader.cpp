/*
 * Scans the colour frame with one scanner kept across frames, and returns the microseconds of that
 * scan with the type and number of each barcode found.
 */
#include "compare/VexoScanReader.h"

#include "compare/VexoReader.h"

namespace compare {

VexoScanReader::VexoScanReader(DecodeAlgorithm algorithm, const std::string& templates,
                               const std::string& blurModel)
    : name_(algorithm == DECODE_SCANLINE ? "vexo scan (scanline)" : "vexo scan"),
      scanner_(algorithm, templates.c_str(), blurModel.c_str(), 0) {}

double VexoScanReader::read(const CompareFrame& frame, std::vector<RawReading>& out) {
    out.clear();
    vexo::ScanSettings settings;
    settings.curvature = -1.0f; // labels on cans and bottles too, as vexo-decode scans
    const KiroImageViewConst<KiroRGB> colour(frame.width, frame.height, frame.width, frame.colour.data());
    // The clock covers the scan alone: the settings and image wrapper are made before it starts,
    // and the results are converted after it is read.
    const Clock::time_point start = Clock::now();
    const std::vector<vexo::ScannedBarcode>& found = scanner_.scan(colour, settings);
    const double micros = microsSince(start);
    for (const vexo::ScannedBarcode& b : found) out.push_back({symbologyOf(b.type), b.number});
    return micros;
}

} // namespace compare
