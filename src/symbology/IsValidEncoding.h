#pragma once

#include "symbology/BCDTypes.h"

struct BarcodeResult;

// How an EAN-13 reading whose check digit does not match is judged.
enum class EAN13SumRule {
    // Rejected.
    Strict,
    // Accepted when the weighted sum exceeds 215. With digits 0 to 9 that is
    // only the string whose first digit and first eleven encoded digits are
    // all 9; the scan-line decoder's enumeration relies on this rule.
    AcceptSumAbove215,
};

// Decides whether `result` (its digits and encodingTypes) is a well-formed
// reading of `type` with a correct check digit. firstDigit receives the
// EAN-13 implied first digit or the UPC-E number system, checkDigit the
// UPC-E implied check digit; both are -1 where not applicable. A parity set
// other than L or G in the first six positions, a digit outside 0 to 9, too
// few positions in the vectors, or a type outside EAN13, EAN8, UPCE give
// false. The result is never changed.
bool isValidEncoding(BCDTypes type, const BarcodeResult& result, short& firstDigit, short& checkDigit,
                     EAN13SumRule rule = EAN13SumRule::Strict);
