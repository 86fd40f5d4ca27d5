// Encoding enumeration: from the candidate digits of every position to the
// best-scoring valid reading.

#include "image/MeanAndVarianceAndExtrema.h"
#include "scanline/BarcodeDecoder.h"
#include "symbology/IsValidEncoding.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>

bool BarcodeDecoder<float>::isValidEncoding(BCDTypes type, const BarcodeResult& result, short& firstDigit,
                                            short& checkDigit) const {
    // A reading whose check digit is wrong is never valid, not even the one
    // EAN-13 string whose weighted sum exceeds 215.
    return ::isValidEncoding(type, result, firstDigit, checkDigit, EAN13SumRule::Strict);
}

void BarcodeDecoder<float>::clearCandidates(BCDTypes type) {
    // Lists are emptied, never destroyed, so that their storage is kept; the
    // vector is only grown.
    for (DigitResults& list : digitCandidates) list.results.clear();
    if (isBCDType(type) && digitCandidates.size() < numEncodedDigits[type])
        digitCandidates.resize(numEncodedDigits[type]);
}

void BarcodeDecoder<float>::prepareWorkReading(BCDTypes type) {
    const std::size_t n = numEncodedDigits[type];
    BarcodeResult& w = workReading;
    w.type = type;
    w.digits.assign(n, -1);
    w.digitScores.assign(n, 0.0f);
    w.shifts.assign(n, 0);
    w.secondShifts.assign(n, 0);
    w.encodings.assign(n, 0);
    w.encodingTypes.assign(n, 0);
    w.reset();
}

void BarcodeDecoder<float>::generateAllValidEncodings(BCDTypes type) {
    if (!isBCDType(type) || digitCandidates.size() < numEncodedDigits[type]) {
        ready = false;
        return;
    }
    const unsigned positions = numEncodedDigits[type];
    combinationCount = 1;
    for (unsigned i = 0; i < positions; ++i) combinationCount *= uint32_t(digitCandidates[i].results.size());

    candidateCount = 0;
    const uint16_t raw = uint16_t(uint64_t(float(combinationCount) * options.encodingCountFactor));
    const uint16_t limit = std::max(std::min(raw, options.maxEncodingCount), options.minEncodingCount);

    prepareWorkReading(type);
    generateEncodings(type, workReading, uint16_t(positions - 1), 0, limit);
    if (candidateCount == 0) {
        ready = false;
        return;
    }

    // The first of equal scores wins.
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidateCount; ++i)
        if (candidateReadings[i].score > candidateReadings[best].score) best = i;
    bestReading = candidateReadings[best];
}

namespace {

float spread(const std::vector<short>& values) {
    const auto stats = std::for_each(values.begin(), values.end(), mean_and_variance_and_extrema<float>());
    return std::sqrt(stats.variance());
}

// Strong digits (their sum, and the weakest once more) minus the spread of
// the column offsets at which they matched.
void scoreReading(BarcodeResult& reading) {
    reading.scoreSum = 0;
    reading.minDigitScore = 3.40282347e+38f;
    for (float s : reading.digitScores) {
        reading.scoreSum += s;
        reading.minDigitScore = std::min(reading.minDigitScore, s);
    }
    reading.shiftSpread = spread(reading.shifts);
    reading.secondShiftSpread = spread(reading.secondShifts);
    reading.score =
        (reading.scoreSum + reading.minDigitScore) - (reading.secondShiftSpread + reading.shiftSpread);
}

} // namespace

void BarcodeDecoder<float>::generateEncodings(BCDTypes type, BarcodeResult& work, unsigned short lastPosition,
                                              unsigned short position, unsigned short limit) {
    if (limit < candidateCount) return;

    if (position > lastPosition) {
        short first = -1;
        short check = -1;
        if (!isValidEncoding(type, work, first, check)) return;
        work.firstDigit = first;
        work.checkDigit = check;
        scoreReading(work);
        // Up to limit + 1 readings are collected, into storage kept from
        // earlier enumerations where there is some.
        if (candidateCount < candidateReadings.size())
            candidateReadings[candidateCount] = work;
        else
            candidateReadings.push_back(work);
        ++candidateCount;
        return;
    }

    for (const DigitResult& c : digitCandidates[position].results) {
        work.digits[position] = short(c.digit);
        work.digitScores[position] = c.score;
        work.shifts[position] = c.shift;
        work.secondShifts[position] = c.secondShift;
        work.encodings[position] = short(c.encoding);
        work.encodingTypes[position] = short(c.encodingType);
        generateEncodings(type, work, lastPosition, uint16_t(position + 1), limit);
    }
}
