#pragma once
// Finds and reads the barcodes of a whole frame, wherever they lie and at
// any angle.
//
//     vexo::BarcodeScanner scanner(DECODE_HYBRID, templates, blurModel, 0);
//     for (const vexo::ScannedBarcode& found : scanner.scan(frame, {}))
//         use(found.number, found.corners);
//
// The scan is a pipeline, the cheapest reader first:
//   1. the edge reader on the frame's rows and columns (EdgeLineScan);
//   2. the locator's regions of bars (BarRegionLocator), and the edge
//      reader on lines across each at its angle;
//   3. only when no line read a number: bands cut across each region along
//      its bars' direction (BandLayout), resampled so that a small symbol
//      gets enough samples a module, decoded by the facade's template
//      decoders, flat, curved and (for a blurred frame) by the HMM decoder;
//   4. the sightings of each number gathered (BandSightings) and confirmed
//      by a second line or band, with the checks of ReadingChecks and the
//      symbol's quiet zones (one band alone now and then reads a number
//      that is not there, and a short symbol read inside a longer one has
//      bars beside it);
//   5. the box of each reading in the frame (ReadingBox).
//
// A scanner serves one call at a time and owns its buffers: frames of one
// size allocate nothing after the first.

#include "VexoExport.h"
#include "api/DecodeAlgorithm.h"
#include "image/KiroImageView.h"
#include "image/KiroPixel.h"
#include "locate/BarRegion.h"
#include "symbology/BCTypes.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace vexo {

struct ScanPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct ScannedBarcode {
    BCTypes type = BCT_NONE;
    std::string number;
    // The symbol's box in the frame: the start of its first bar at the top
    // and at the bottom of the bars, then the end of its last bar at the
    // bottom and at the top (the top is the side the digits are not on
    // when the symbol reads left to right).
    std::array<ScanPoint, 4> corners{};
    float confidence = 0.0f; // the decoder's probability of the reading, at most 1
    bool blurred = false;    // read by the HMM decoder, from a blurred frame
    bool fromEdges = false;  // read by the edge reader along lines of the frame
    std::string addOn;       // the EAN-2 or EAN-5 add-on beside the symbol, else empty
};

struct ScanSettings {
    BCTypes expected = BCT_NONE; // tried first
    // Degrees of a cylindrical label: 0 reads flat symbols only, a negative
    // value also tries every curvature on regions that flat bands do not read.
    float curvature = 0.0f;
    bool all = false; // every barcode of the frame, not only the first one
    // Degrees the frame turns clockwise to stand upright (0, 90, 180 or 270;
    // others count as 0): the plain band, which the HMM decoder reads for a
    // blurred frame, crosses the upright frame's centre row. Points stay in
    // the frame as given.
    int rotation = 0;
};

// A band that the scan decoded, from its first sample to its last along
// the band's centre line, for pictures of what the scan did.
struct ScanBand {
    ScanPoint from;
    ScanPoint to;
    bool read = false; // it gave a valid reading
};

class VEXO_API BarcodeScanner {
public:
    // The decoders of `algorithm`, as the facade builds them; the model paths
    // are read only by the HMM algorithms.
    BarcodeScanner(DecodeAlgorithm algorithm, const char* templateModelPath, const char* blurModelPath,
                   int deviceProfile);
    BarcodeScanner(BarcodeScanner&&) noexcept;
    BarcodeScanner& operator=(BarcodeScanner&&) noexcept;
    BarcodeScanner(const BarcodeScanner&) = delete;
    BarcodeScanner& operator=(const BarcodeScanner&) = delete;
    ~BarcodeScanner();

    // The barcodes of a grey or colour frame, best first; empty when there is
    // none or the frame is empty or larger than 65535 a side. The list lives
    // until the next scan.
    const std::vector<ScannedBarcode>& scan(const KiroImageViewConst<unsigned char>& frame,
                                            const ScanSettings& settings);
    const std::vector<ScannedBarcode>& scan(const KiroImageViewConst<KiroRGB>& frame, const ScanSettings& settings);

    // False when the algorithm runs the HMM decoder and its model files
    // could not be read whole.
    bool modelsLoaded() const;

    // What the last scan found and tried.
    const std::vector<BarRegion>& regions() const;
    const std::vector<ScanBand>& bands() const;

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace vexo
