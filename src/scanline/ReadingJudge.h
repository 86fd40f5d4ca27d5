#pragma once

#include "scanline/BarcodeDecodeOptions.h"
#include "symbology/BCDTypes.h"
#include "symbology/BarcodeResult.h"
#include "symbology/DecodeResult.h"
#include "symbology/DigitResults.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The last stage of the scan-line decoder: the enumeration of the valid
// readings that one candidate list per encoded position allows, and the
// judging of the best against the type's thresholds into a DecodeResult.
//
// The readings' storage is kept from call to call. One thread at a time.
class ReadingJudge {
public:
    explicit ReadingJudge(const BarcodeDecodeOptions& options);
    ReadingJudge(const ReadingJudge&) = delete;
    ReadingJudge& operator=(const ReadingJudge&) = delete;

    // The best valid combination of `lists` (at least numEncodedDigits[type]
    // of them) goes to bestReading; false, bestReading unchanged, when there
    // is none.
    bool generateAllValidEncodings(BCDTypes type, const std::vector<DigitResults>& lists);

    // Turns the best reading of `lists` into `current`, whose positions and
    // warpCentre are band columns on entry and fractions of the band width
    // after, and keeps the better of current and best; tells whether best
    // was replaced. A list that is not decodable (no row matched) or holds
    // no valid reading gives an invalid result without bounds.
    bool finishDecode(BCDTypes type, bool decodable, float curvatureAngle, const std::vector<DigitResults>& lists,
                      DecodeResult& current, DecodeResult& best);
    // The same for one attempt of a row that finishes its own attempts; of
    // two valid results the higher score wins, as the probability that ranks
    // them is capped at 1.
    void finishAttempt(BCDTypes type, float curvatureAngle, const std::vector<DigitResults>& lists,
                       DecodeResult& current, DecodeResult& best);

    static bool isValidEncoding(BCDTypes type, const BarcodeResult& result, short& firstDigit, short& checkDigit);

    // The last enumeration: the number of combinations, the valid readings
    // (the first candidateCount entries) and the best of them.
    uint32_t combinationCount = 0;
    std::vector<BarcodeResult> candidateReadings;
    std::size_t candidateCount = 0;
    BarcodeResult bestReading{EAN13};

private:
    void prepareWorkReading(BCDTypes type);
    void generateEncodings(BCDTypes type, const std::vector<DigitResults>& lists, BarcodeResult& work,
                           unsigned short lastPosition, unsigned short position, unsigned short limit);
    // Another reading that keeps the check digit can be made of bestReading
    // by taking, at one or more positions, a candidate that matched nearly
    // as well as (or better than) the chosen digit, or the enumeration found
    // one that scored nearly as well.
    bool hasNearTieAlternative(BCDTypes type, const std::vector<DigitResults>& lists);
    bool nearTieSearch(BCDTypes type, const std::vector<DigitResults>& lists, std::size_t position, bool changed,
                       unsigned& leavesLeft);

    const BarcodeDecodeOptions& options;
    BarcodeResult workReading{EAN13};
};
