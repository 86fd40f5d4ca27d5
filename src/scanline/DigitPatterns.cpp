/*
 * Renders the character patterns and the centre guard once, at construction, then lists which
 * patches each type allows at each position. The lists come last because they read the encoding
 * sets that assign has put into the patches, and they hold indices into digitPatches, which
 * follows the order of allEncodings.
 */
#include "scanline/DigitPatterns.h"

#include "image/KiroImageOps.h"

#include <algorithm>

namespace {

// For each type and position, every patch whose encoding set is one of the
// two sets allowed there, ascending.
void buildPositionEncodings(DigitPatterns& p) {
    for (int t = 0; t < 3; ++t) {
        for (int pos = 1; pos <= 12; ++pos) {
            PositionEncodings& entry = p.positionEncodings[t][pos - 1];
            entry.position = uint16_t(pos);
            entry.allowedEncodings.clear();
            for (int field = 1; field <= 2; ++field) {
                const int16_t set = allPositionsToEncodingTypes[t][pos - 1][field];
                for (int k = 0; k < numEncodings; ++k)
                    if (set != ENC_NONE && p.digitPatches[k].encodingType == uint16_t(set))
                        entry.allowedEncodings.push_back(uint16_t(k));
            }
            // The two sets are gathered one after the other, so their indices need not ascend yet.
            std::sort(entry.allowedEncodings.begin(), entry.allowedEncodings.end());
        }
    }
}

} // namespace

DigitPatterns::DigitPatterns(const BarcodeDecodeOptions& options) {
    for (int k = 0; k < numEncodings; ++k) {
        digitPatches[k].assign(allEncodings[k]);
        digitPatches[k].generateEncodedPatch(options.digitBlurKernelSize, options.digitBlurSigma,
                                             options.digitWidth, options.moduleWidth, options.patchHeight);
    }

    // The centre pattern is matched without its marker columns.
    middlePatch.assign(middlePattern);
    middlePatch.generateEncodedPatch(options.middleBlurKernelSize, options.middleBlurSigma,
                                     options.digitWidth, options.moduleWidth, options.patchHeight);
    KiroImageView<float>& centre = middlePatch.patch;
    if (centre.width >= 2) {
        // Dropping the markers changes mean and norm, so the rest is normalised again; otherwise
        // the scores in alignCentre would not be correlations.
        centre = centre.subView(1, 0, centre.width - 2, centre.height);
        normalizeView<float>(centre);
    }

    buildPositionEncodings(*this);
}
