// Row sets: walking the row sets of the prepared band, finding the symbol's
// edges in each and matching the row set between them at every angle.

#include "scanline/BarcodeDecoder.h"
#include "scanline/CentreIndex.h"
#include "symbology/SymbologyTables.h"

bool BarcodeDecoder<float>::decodeMultiRowSets(const PreparedBand& band, BCDTypes type,
                                               const std::vector<float>& angles, bool singlePass) {
    if (!isBCDType(type) || band.gray.data == nullptr) return false;
    const uint32_t H = band.gray.height;
    const uint32_t Wb = band.gray.width;
    rows.clearCandidates(type);

    const int centre = centreIndex(H);
    const int spacing = options.extraRowSets;
    bool ok = false;
    // Tries one row set; true when the walk is to stop.
    auto tryRow = [&](int row) {
        const bool r = row >= 0 && row <= 65535 &&
                       decodeRowSet(band, type, uint16_t(row), uint16_t(Wb), angles, singlePass);
        if (singlePass && bestResult.valid) return true;
        ok = ok || r;
        return !options.continueAfterSuccess && currentResult.hasBounds;
    };
    // The centre row set, then below and above it at growing distances.
    for (int k = 0; spacing >= 0 && k <= spacing; ++k) {
        if (tryRow(centre + spacing * k)) break;
        if (k > 0 && tryRow(centre - spacing * k)) break;
    }
    return ok;
}

bool BarcodeDecoder<float>::decodeRowSet(const PreparedBand& band, BCDTypes type, unsigned short row,
                                         unsigned short width, const std::vector<float>& angles,
                                         bool singlePass) {
    const KiroImageView<float>& gray = band.gray;
    const uint32_t n = gray.height > 4 ? 5 : gray.height;
    const int half = int(n / 2);
    const int top = int(row) - half;
    // A row set that does not lie inside the band is skipped.
    if (!isBCDType(type) || n == 0 || width < 2 || width > gray.width || top < 0 ||
        uint32_t(top) + n > gray.height)
        return false;

    const std::optional<SymbolEdges> found =
        edges.findEdges(gray.subView(0, uint32_t(top), width, n), type, band.inputWidth);
    if (!found) {
        currentResult.reset();
        return false;
    }
    const unsigned short left = found->left;
    const unsigned short right = found->right;
    currentResult.leftPos = float(left);
    currentResult.rightPos = float(right);
    currentResult.hasBounds = true;

    // Edge positions around the found ones; adjusted edges outside the band
    // skip the attempt, and a step of 0 or less is taken as 1.
    const BarcodeDecodeOptions& o = options;
    const int jitter = o.edgeJitter;
    const int step = o.edgeJitterStep > 0 ? o.edgeJitterStep : 1;
    bool result = false;
    for (int dl = -jitter; dl <= jitter; dl += step) {
        for (int dr = -jitter; dr <= jitter; dr += step) {
            if (dl != 0 && dr != 0) continue;
            const int l = int(left) + o.leftEdgeAdjust + dl;
            const int r = int(right) + o.rightEdgeAdjust + dr;
            if (l < 0 || r < 0 || l >= int(width) || r >= int(width)) continue;
            const bool decoded =
                decodeRow(band, type, row, uint16_t(l), uint16_t(r), short(dl), short(dr), angles, singlePass);
            result = result || decoded;
            if (singlePass && bestResult.valid) return true;
        }
    }
    return result;
}

void BarcodeDecoder<float>::resetAttempt(BCDTypes type, unsigned short left, unsigned short right) {
    rows.clearCandidates(type);
    currentResult.reset();
    currentResult.leftPos = float(left);
    currentResult.rightPos = float(right);
    currentResult.hasBounds = true;
    currentResult.curvatureAngle = -1.0f;
}

bool BarcodeDecoder<float>::decodeRow(const PreparedBand& band, BCDTypes type, unsigned short row,
                                      unsigned short left, unsigned short right, short shiftOffset,
                                      short secondShiftOffset, const std::vector<float>& angles,
                                      bool singlePass) {
    if (!rows.prepareRow(band, type, row, left, right)) return false;
    if (angles.empty()) return true;

    // The prepared row is the same for every angle, and so is its alignment.
    const RowAlignment alignment = rows.alignRow(type);
    // The lists matched for one angle are the only ones enumerated when each
    // angle is enumerated on its own, or when this row, its edges and its
    // angle are the only ones the walk over the band tries; then a position
    // without a candidate settles that nothing reads, and the positions after
    // it need not be matched. Of rival guard placements each is enumerated,
    // so they are all matched in full.
    const bool onlyContribution =
        singlePass || (options.extraRowSets == 0 && options.edgeJitter == 0 && angles.size() == 1);

    for (float angle : angles) {
        if (singlePass) resetAttempt(type, left, right);
        currentResult.warpCentre = rows.matchAngle(type, angle, shiftOffset, secondShiftOffset, alignment,
                                                   onlyContribution, judge, currentResult.leftPos,
                                                   currentResult.rightPos);
        if (!singlePass) continue;
        judge.finishAttempt(type, angle, rows.candidates(), currentResult, bestResult);
        // A valid flat reading ends the row. The curved angles are all tried
        // and the best-scoring valid reading is kept: an angle next to the
        // symbol's own can straighten it well enough for a valid reading that
        // is weaker than the right angle's, or wrong.
        if (angle <= 0 && bestResult.valid) return true;
    }
    return singlePass ? bestResult.valid : true;
}
