/*
 * Sizes the per-position vectors once, in the constructor, and lets reset() put the object back
 * into its freshly built state by overwriting in place, so one object can take reading after
 * reading of its type without allocating again.
 */
#include "symbology/BarcodeResult.h"

#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cstddef>

namespace {

std::size_t positionCount(BCDTypes type) {
    // Testing first matters: BCD_NONE is -1 and would index ahead of the table.
    return isBCDType(type) ? numEncodedDigits[type] : 0;
}

} // namespace

BarcodeResult::BarcodeResult(BCDTypes type)
    : type(type), digits(positionCount(type), -1), digitScores(positionCount(type), 0.0f),
      shifts(positionCount(type), 0), secondShifts(positionCount(type), 0), encodings(positionCount(type), 0),
      encodingTypes(positionCount(type), 0) {}

void BarcodeResult::reset() {
    std::fill(digits.begin(), digits.end(), short(-1));
    std::fill(digitScores.begin(), digitScores.end(), 0.0f);
    std::fill(shifts.begin(), shifts.end(), short(0));
    std::fill(secondShifts.begin(), secondShifts.end(), short(0));
    std::fill(encodings.begin(), encodings.end(), short(0));
    std::fill(encodingTypes.begin(), encodingTypes.end(), short(0));
    // A scalar member added to the struct needs a line here too, equal to its default.
    firstDigit = -1;
    checkDigit = -1;
    score = 0;
    lowestDigitScore = 0;
    leftOffset = 0;
    rightOffset = 0;
    scoreSum = 0;
    minDigitScore = 0;
    reserved = 0;
    shiftSpread = 0;
    secondShiftSpread = 0;
}
