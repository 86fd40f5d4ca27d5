/*
 * Runs a whole decode of one frame: the band is prepared once, then the barcode types are tried on
 * it in turn until one gives a valid reading. bestResult gathers the best reading over the types,
 * while currentResult serves the attempt being finished.
 */
#include "scanline/BarcodeDecoder.h"

#include "scanline/TypeOrder.h"
#include "symbology/SymbologyTables.h"

#include <cmath>

// The stages are built from options, and BandPreparation keeps a reference to it, so options must
// stay declared ahead of them in the class.
BarcodeDecoder<float>::BarcodeDecoder(unsigned char deviceProfile)
    : options(deviceProfile, 0.0f), bands(options), edges(options), rows(options), judge(options) {
    initFirstDigitTables();
}

template <typename Pixel>
void BarcodeDecoder<float>::setupDecode(const KiroImageView<Pixel>& frame) {
    // Cleared before the band is prepared, so that a frame that fails leaves no reading of the
    // previous one in best().
    currentResult.reset();
    bestResult.reset();
    ready = bands.setupDecode(frame, rowOffset);
}

void BarcodeDecoder<float>::decodeType(const PreparedBand& band, BCDTypes type, float curvature) {
    // With a negative curvature the rows finish their own attempts, so there is no closing
    // finishDecode as there is for a single angle.
    if (curvature < 0) {
        decodeMultiRowSets(band, type, options.curvatureAngles[type], true);
        return;
    }
    activeAngles.assign(1, curvature);
    const bool matched = decodeMultiRowSets(band, type, activeAngles, false);
    judge.finishDecode(type, matched, curvature, rows.candidates(), currentResult, bestResult);
}

template <typename Pixel>
void BarcodeDecoder<float>::decode(const KiroImageView<Pixel>& frame, DecodeResult& result, BCTypes type,
                                   short rowOffset_, float curvature, std::vector<BCDTypes> types) {
    result.reset();
    rowOffset = rowOffset_;
    // A curvature that is not a number would take no branch below; it is
    // read as flat.
    if (!std::isfinite(curvature)) curvature = 0.0f;

    setupDecode(frame);
    // The caller's result stays reset, hence without a reading, when no band could be prepared.
    if (!ready) return;

    // A positive curvature takes precedence over the caller's list of types.
    const std::vector<BCDTypes>& listed =
        curvature > 0 ? options.curvedTypes : (types.empty() ? options.flatTypes : types);
    const TypeOrder order(listed, bcTypeToBCDType(type));
    const PreparedBand band = bands.prepared();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const BCDTypes t = order[i];
        if (!isBCDType(t)) continue;
        decodeType(band, t, curvature);
        copyIfBetterResult(bestResult, result);
        // A valid reading ends the loop, so types later in the order are not compared with it.
        if (result.valid) break;
    }
}

template void BarcodeDecoder<float>::setupDecode<unsigned char>(const KiroImageView<unsigned char>&);
template void BarcodeDecoder<float>::setupDecode<KiroRGB>(const KiroImageView<KiroRGB>&);
template void BarcodeDecoder<float>::decode<unsigned char>(const KiroImageView<unsigned char>&, DecodeResult&,
                                                           BCTypes, short, float, std::vector<BCDTypes>);
template void BarcodeDecoder<float>::decode<KiroRGB>(const KiroImageView<KiroRGB>&, DecodeResult&, BCTypes,
                                                     short, float, std::vector<BCDTypes>);
