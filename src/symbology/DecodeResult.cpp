#include "symbology/DecodeResult.h"

DecodeResult::DecodeResult() = default;
DecodeResult::DecodeResult(const DecodeResult& other) = default;
DecodeResult::DecodeResult(DecodeResult&& other) noexcept = default;
DecodeResult& DecodeResult::operator=(const DecodeResult& other) = default;
DecodeResult& DecodeResult::operator=(DecodeResult&& other) noexcept = default;
DecodeResult::~DecodeResult() = default;

void DecodeResult::reset() {
    valid = false;
    barcode.assign(13, '-');
    score = 0;
    probability = 0;
    leftPos = 1.0f;
    rightPos = 0;
    bcType = BCT_NONE;
    promising = false;
    hasBounds = false;
    usedWholeImageWidth = false;
    runInfos.clear();
    curvatureAngle = -1.0f;
    warpCentre = 0;
}

namespace {

// The candidate holds the flag that decides. It wins outright when best lacks
// the flag, and otherwise only with a strictly greater probability, so on a
// tie the result already held stays.
bool copyIfAhead(bool bestHasFlag, const DecodeResult& candidate, DecodeResult& best) {
    if (bestHasFlag && !(candidate.probability > best.probability)) return false;
    best = candidate;
    return true;
}

} // namespace

bool copyIfBetterResult(const DecodeResult& candidate, DecodeResult& best) {
    if (candidate.valid) return copyIfAhead(best.valid, candidate, best);
    if (best.valid) return false;
    if (candidate.promising) return copyIfAhead(best.promising, candidate, best);
    if (best.promising) return false;
    if (candidate.hasBounds) return copyIfAhead(best.hasBounds, candidate, best);
    return false;
}
