#pragma once
// The check an HMM reading of a band must pass before the scan or plain mode
// reports it: the number's bars, rendered and blurred, must fit the rows the
// HMM decoder read as a whole, and fit them better by a margin than every
// number a misread digit or two would give. The HMM decoder alone reads a
// number now and then in printed bars without a symbol, and now and then a
// right symbol's number with a digit changed, with scores like a right
// reading's.

#include "api/VexoBarcodeDecoder.h"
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

// The check of the numbers the HMM decoder's beliefs combined into where it
// took none as its reading: the band may hold a number a few digits from
// them, so nearby numbers that fit better take their place, and the margin
// over the rivals is the larger.
verify::VerifierOptions candidateOptions();

// The rows a second opinion on a plain band's number reads: those of the
// band a sixteenth of the frame's height above or below, as a second HMM
// decode would (scan/SecondBand.h). Their first rows, or -1 where a band
// leaves the frame.
struct BesideRows {
    int above = -1, below = -1;
};
BesideRows besideRows(int height, int rowOffset);

class WholeSymbolCheck {
public:
    explicit WholeSymbolCheck(const verify::VerifierOptions& options = {}) : verifier_(options) {}

    // Whether `reading` (valid, its extent measured) fits the
    // hmmSignalRows rows of `width` grey pixels from `rows`, `stride`
    // apart.
    bool fits(const unsigned char* rows, std::size_t stride, uint32_t width, const DecodeResult& reading);
    // Whether one of `candidates` (of one frame, of the facade that read
    // these rows), or a number near them, fits the rows: `out` then takes it
    // as the facade gives an HMM reading (valid, of the whole width, its
    // extent the fit's, its probability that of the number against its
    // closest rival).
    bool readCandidates(const std::vector<VexoBarcodeDecoder::HmmCandidate>& candidates, const unsigned char* rows,
                        std::size_t stride, uint32_t width, DecodeResult& out);
    // Whether `reading` fits the rows of one of the bands beside the one at
    // `rowOffset` of a grey frame (besideRows).
    bool fitsBeside(const unsigned char* frame, std::size_t stride, uint32_t width, int height, int rowOffset,
                    const DecodeResult& reading);
    // The last check's verdict.
    const verify::Verdict& verdict() const { return verdict_; }

private:
    verify::ReadingVerifier verifier_;
    verify::Profile profile_;
    verify::Verdict verdict_;
    std::vector<std::string> numbers_;
};

} // namespace vexo
