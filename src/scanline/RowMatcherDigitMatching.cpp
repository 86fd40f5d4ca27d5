// Digit matching: correlating one digit's strip of a row strip with the
// patches allowed at its position.

#include "image/KiroImageOps.h"
#include "scanline/RowMatcher.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cstddef>

void RowMatcher::decodeDigit(const KiroImageView<float>& strip, BCDTypes type, unsigned short position,
                             unsigned short startColumn, unsigned short /*endColumn*/, short shiftOffset,
                             short secondShiftOffset, float curvatureAngle, DigitResults& results) {
    if (!isBCDType(type) || position < 1 || position > 12) return;
    const std::vector<uint16_t>& allowed = tables.positionEncodings[type][position - 1].allowedEncodings;
    const uint32_t dw = options.digitWidth;
    const uint32_t ph = options.patchHeight;
    if (allowed.empty() || strip.height < ph) return;

    int16_t r = int16_t(options.digitSearchRange);
    if (curvatureAngle > 0) r = int16_t(r + options.digitSearchRangeCurved);
    // A step of 0 would never end the loop.
    const int step = options.digitSearchStep > 0 ? options.digitSearchStep : 1;

    const float floorScore = std::max(-1.0f, options.digitMinScore);
    for (int o = -r; o <= r; o += step) {
        // Offsets that would reach outside the row strip are not tried.
        const int from = int(startColumn) + o;
        if (from < 0 || from + int(dw) > int(strip.width)) continue;

        if (!digitStrip.framed(dw + 2, ph)) {
            digitStrip.release();
            digitStrip.allocate(dw + 2, ph, 0);
        }
        const KiroImageView<float>& d = digitStrip.view;
        for (uint32_t y = 0; y < ph; ++y) {
            float* dst = d.row(y);
            const float* src = strip.row(y) + from;
            dst[0] = 0.0f;
            for (uint32_t x = 0; x < dw; ++x) dst[x + 1] = src[x];
            dst[dw + 1] = 1.0f;
        }
        normalizeView<float>(d);

        // The patches of the strip's size are scored in one pass per batch and
        // offered in the order of the allowed list.
        offsetCandidates.results.clear();
        std::size_t count = 0;
        auto offerBatch = [&] {
            dotProductViews<float>(d, batchPatches.data(), count, batchScores.data());
            for (std::size_t i = 0; i < count; ++i) {
                // A score the position list would refuse is not offered: it
                // could only enter the offset list behind every score the
                // position list takes, and leaves those as they are.
                const float score = batchScores[i];
                if (!(score >= floorScore)) continue;
                // Nor a score that a full offset list would drop again at once.
                const std::vector<DigitResult>& held = offsetCandidates.results;
                if (held.size() >= options.positionMaxCount && !held.empty() && score <= held.back().score)
                    continue;
                const BarcodeEncodingsAndPatches<float>& patch = tables.digitPatches[batchEncodings[i]];
                DigitResult candidate;
                candidate.digit = patch.digit;
                candidate.encoding = batchEncodings[i];
                candidate.score = score;
                candidate.shift = int16_t(o + shiftOffset);
                candidate.secondShift = int16_t(secondShiftOffset + o);
                candidate.encodingType = patch.encodingType;
                offsetCandidates.add(candidate, -1.0f, options.positionMaxGap, options.positionMaxCount);
            }
            count = 0;
        };
        for (uint16_t k : allowed) {
            const BarcodeEncodingsAndPatches<float>& patch = tables.digitPatches[k];
            if (patch.patch.width != dw + 2 || patch.patch.height != ph) continue;
            batchEncodings[count] = k;
            batchPatches[count] = &patch.patch;
            if (++count == batchEncodings.size()) offerBatch();
        }
        offerBatch();
        for (const DigitResult& c : offsetCandidates.results)
            results.add(c, options.digitMinScore, options.digitMaxGap, options.digitMaxCount);
    }
}
