// Encoding enumeration: from the candidate digits of every position to the
// best-scoring valid reading; and its judging.

#include "image/MeanAndVarianceAndExtrema.h"
#include "scanline/ReadingJudge.h"
#include "symbology/IsValidEncoding.h"
#include "symbology/SymbologyTables.h"

#include <algorithm>
#include <cmath>
#include <string>

ReadingJudge::ReadingJudge(const BarcodeDecodeOptions& options_) : options(options_) {}

bool ReadingJudge::isValidEncoding(BCDTypes type, const BarcodeResult& result, short& firstDigit,
                                   short& checkDigit) {
    // A reading whose check digit is wrong is never valid, not even the one
    // EAN-13 string whose weighted sum exceeds 215.
    return ::isValidEncoding(type, result, firstDigit, checkDigit, EAN13SumRule::Strict);
}

void ReadingJudge::prepareWorkReading(BCDTypes type) {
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

bool ReadingJudge::generateAllValidEncodings(BCDTypes type, const std::vector<DigitResults>& lists) {
    if (!isBCDType(type) || lists.size() < numEncodedDigits[type]) return false;
    const unsigned positions = numEncodedDigits[type];
    combinationCount = 1;
    for (unsigned i = 0; i < positions; ++i) combinationCount *= uint32_t(lists[i].results.size());

    candidateCount = 0;
    const uint16_t raw = uint16_t(uint64_t(float(combinationCount) * options.encodingCountFactor));
    const uint16_t limit = std::max(std::min(raw, options.maxEncodingCount), options.minEncodingCount);

    prepareWorkReading(type);
    generateEncodings(type, lists, workReading, uint16_t(positions - 1), 0, limit);
    if (candidateCount == 0) return false;

    // The first of equal scores wins.
    std::size_t best = 0;
    for (std::size_t i = 1; i < candidateCount; ++i)
        if (candidateReadings[i].score > candidateReadings[best].score) best = i;
    bestReading = candidateReadings[best];
    return true;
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

void ReadingJudge::generateEncodings(BCDTypes type, const std::vector<DigitResults>& lists, BarcodeResult& work,
                                     unsigned short lastPosition, unsigned short position, unsigned short limit) {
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

    for (const DigitResult& c : lists[position].results) {
        work.digits[position] = short(c.digit);
        work.digitScores[position] = c.score;
        work.shifts[position] = c.shift;
        work.secondShifts[position] = c.secondShift;
        work.encodings[position] = short(c.encoding);
        work.encodingTypes[position] = short(c.encodingType);
        generateEncodings(type, lists, work, lastPosition, uint16_t(position + 1), limit);
    }
}

namespace {

char digitChar(short v) {
    return char('0' + v);
}

std::string readingString(const BarcodeResult& r, BCDTypes type) {
    std::string s;
    s.reserve(numResultChars[type]);
    if (type == UPCE || type == EAN13) s.push_back(digitChar(r.firstDigit));
    for (short d : r.digits) s.push_back(digitChar(d));
    if (type == UPCE) s.push_back(digitChar(r.checkDigit));
    return s;
}

} // namespace

namespace {

// Digit scores closer than this to the chosen digit's do not decide between
// two readings. Measured on real photos: the pairs 1/7 and 2/8 of a misread
// matched within 0.006 to 0.025 of each other, and at 0.03 no photo was
// misread while flat rendered frames kept their rates.
constexpr float nearTieMargin = 0.03f;
// Another enumerated reading scoring this close to the winner leaves the
// choice to the score's fine print (a photo misread 1/7 this way, the two
// readings 0.015 apart), at a cost of at most one rendered frame in a
// hundred.
constexpr float runnerUpMargin = 0.05f;
// Combinations of near ties examined before a reading is given up as
// undecided.
constexpr unsigned maxNearTieLeaves = 256;

} // namespace

bool ReadingJudge::hasNearTieAlternative(BCDTypes type, const std::vector<DigitResults>& lists) {
    // The score charges the spread of the digits' match shifts as heavily as
    // their correlations, and the enumeration stops after a few readings.
    // Where the edges or the straightening leave the shifts drifting across
    // the symbol, or where bars print thicker or thinner than they are, a
    // reading can win by taking, at a few positions, a pattern that matched
    // no better than another: typically 1 for 7 and 2 for 8 (pairs that
    // differ only in bar widths), in combinations that keep the check digit.
    // When such a combination exists, or another reading of the enumeration
    // scored about as well, the digits do not decide between the readings,
    // and none is trusted.
    for (std::size_t k = 0; k < candidateCount; ++k) {
        const BarcodeResult& other = candidateReadings[k];
        if (other.encodings != bestReading.encodings && other.score >= bestReading.score - runnerUpMargin)
            return true;
    }
    workReading = bestReading;
    unsigned leavesLeft = maxNearTieLeaves;
    return nearTieSearch(type, lists, 0, false, leavesLeft);
}

bool ReadingJudge::nearTieSearch(BCDTypes type, const std::vector<DigitResults>& lists, std::size_t position,
                                 bool changed, unsigned& leavesLeft) {
    const BarcodeResult& best = bestReading;
    BarcodeResult& alternative = workReading;
    if (position == best.digits.size()) {
        if (!changed) return false;
        if (leavesLeft == 0) return true;
        --leavesLeft;
        short first = -1;
        short check = -1;
        return isValidEncoding(type, alternative, first, check);
    }
    if (nearTieSearch(type, lists, position + 1, changed, leavesLeft)) return true;
    const float floor = best.digitScores[position] - nearTieMargin;
    for (const DigitResult& c : lists[position].results) {
        if (short(c.encoding) == best.encodings[position] || c.score < floor) continue;
        alternative.digits[position] = short(c.digit);
        alternative.encodingTypes[position] = short(c.encodingType);
        const bool found = nearTieSearch(type, lists, position + 1, true, leavesLeft);
        alternative.digits[position] = best.digits[position];
        alternative.encodingTypes[position] = best.encodingTypes[position];
        if (found) return true;
    }
    return false;
}

bool ReadingJudge::finishDecode(BCDTypes type, bool decodable, float curvatureAngle,
                                const std::vector<DigitResults>& lists, DecodeResult& current, DecodeResult& best) {
    DecodeResult& r = current;
    r.barcode = "-------------";
    r.curvatureAngle = curvatureAngle;
    r.score = 0;
    r.probability = 0;
    const BCDTypes T = type;
    const bool ready = decodable && isBCDType(T) && generateAllValidEncodings(T, lists);
    if (!ready) {
        r.leftPos = 1.0f;
        r.rightPos = 0;
        r.hasBounds = false;
        r.curvatureAngle = -1.0f;
        return copyIfBetterResult(r, best);
    }

    const BarcodeResult& reading = bestReading;
    r.barcode = readingString(reading, T);
    r.score = reading.score;
    const float width = float(options.bandWidth);
    r.leftPos = (r.leftPos + reading.leftOffset) / width;
    r.rightPos = (r.rightPos + reading.rightOffset) / width;
    r.warpCentre = r.warpCentre / width;

    float t = options.validThreshold[T];
    if (curvatureAngle > 0) t -= options.curvedThresholdReduction[T];
    r.valid = r.score >= t && !hasNearTieAlternative(T, lists);
    if (r.score > t - options.promisingMargin[T]) r.promising = true;
    if (T == EAN8) {
        r.bcType = BCT_EAN8;
    } else if (T == UPCE) {
        r.bcType = BCT_UPCE;
    } else if (!r.barcode.empty() && r.barcode[0] == '0') {
        // A UPC-A symbol: its 12 digits after the leading zero.
        r.bcType = BCT_UPCA;
        r.barcode.erase(0, 1);
    } else {
        r.bcType = BCT_EAN13;
    }
    const float p = (r.score - 0.5f * t) / (1.05999994f * t - 0.5f * t);
    r.probability = std::max(0.0f, std::min(p, 1.0f));
    return copyIfBetterResult(r, best);
}

void ReadingJudge::finishAttempt(BCDTypes type, float curvatureAngle, const std::vector<DigitResults>& lists,
                                 DecodeResult& current, DecodeResult& best) {
    const bool wasValid = best.valid;
    if (!finishDecode(type, true, curvatureAngle, lists, current, best) && wasValid && current.valid &&
        current.score > best.score)
        best = current;
}
