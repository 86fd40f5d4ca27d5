#pragma once
// The check an HMM reading of a band must pass before the scan or plain mode
// reports it: the number's bars, rendered and blurred, must fit the rows the
// HMM decoder read as a whole, and fit them better by a margin than every
// number a misread digit or two would give. The HMM decoder alone reads a
// number now and then in printed bars without a symbol, and now and then a
// right symbol's number with a digit changed, with scores like a right
// reading's.

#include "symbology/DecodeResult.h"
#include "verify/ReadingVerifier.h"

#include <cstddef>
#include <cstdint>

namespace vexo {

// The rows the HMM decoder averages into its signal: this many, the first
// at height / 2 - 1 + rowOffset.
constexpr int hmmSignalRows = 3;
int hmmFirstRow(int height, int rowOffset);

// The check of a scan-line reading of a short symbol, whose few digits blur
// or glare make up now and then: on a sharp band the blurred model misses
// the edges by a part of a pixel, so the fit may leave more, and its margin
// over every rival must be the larger.
verify::VerifierOptions sharpBandOptions();

class WholeSymbolCheck {
public:
    explicit WholeSymbolCheck(const verify::VerifierOptions& options = {}) : verifier_(options) {}

    // Whether `reading` (valid, its extent measured)
    // fits the hmmSignalRows rows of `width` grey pixels from `rows`,
    // `stride` apart.
    bool fits(const unsigned char* rows, std::size_t stride, uint32_t width, const DecodeResult& reading);
    // The last check's verdict.
    const verify::Verdict& verdict() const { return verdict_; }

private:
    verify::ReadingVerifier verifier_;
    verify::Profile profile_;
    verify::Verdict verdict_;
};

} // namespace vexo
