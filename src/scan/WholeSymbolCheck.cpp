/*
 * Tests whether a barcode number explains the grey rows it was read from. The rows become one
 * profile, and the verifier judges one or more numbers against it between a left and a right edge
 * in pixels. fits asks this of a finished reading, fitsBeside repeats it on neighbouring bands,
 * and readCandidates builds a new reading from unfinished numbers. They share profile_, numbers_
 * and verdict_, so a later check overwrites what verdict() returns.
 */
#include "scan/WholeSymbolCheck.h"

#include <algorithm>
#include <cmath>

namespace vexo {

verify::VerifierOptions sharpBandOptions()
{
    verify::VerifierOptions o;
    o.maxRmsShare = 0.25;
    o.minGap = 20.0;
    o.levelsInRange = false;
    o.maxRmsOverNoise = 1e9; // the edges' misfit is not noise
    return o;
}

verify::VerifierOptions candidateOptions()
{
    verify::VerifierOptions o;
    o.climbs = 2;
    // The best of the thousands of numbers a climb looks at beats its
    // neighbours by more than a reading's chance margin: the margin is the
    // larger.
    o.minGap = 15.0;
    return o;
}

int hmmFirstRow(int height, int rowOffset)
{
    // For a height of 480 and no offset this is 240 - 1 = 239, so the three rows 239 to 241 lie
    // around row 240.
    return height / 2 - hmmSignalRows / 2 + rowOffset;
}

BesideRows besideRows(int height, int rowOffset)
{
    // Below 16 rows the division gives 0, and both bands would be the middle one again; at least
    // one row keeps them apart. A height of 480 gives 30.
    const int apart = std::max(1, height / 16);
    const auto inside = [&](int offset) {
        const int first = hmmFirstRow(height, offset);
        return first >= 0 && first + hmmSignalRows <= height ? first : -1;
    };
    return {inside(rowOffset - apart), inside(rowOffset + apart)};
}

bool WholeSymbolCheck::fitsBeside(const unsigned char* frame, std::size_t stride, uint32_t width, int height,
                                  int rowOffset, const DecodeResult& reading)
{
    const BesideRows beside = besideRows(height, rowOffset);
    // The lower band goes first and a fit there ends the search. A band outside the frame is
    // skipped, so with both outside the answer is false.
    for (int first : {beside.below, beside.above})
        if (first >= 0 && fits(frame + std::size_t(first) * stride, stride, width, reading)) return true;
    return false;
}

bool WholeSymbolCheck::fits(const unsigned char* rows, std::size_t stride, uint32_t width,
                            const DecodeResult& reading)
{
    verdict_ = verify::Verdict{};
    // Written as a negation so that a position that is not a number is refused too, along with an
    // empty or reversed extent.
    if (!reading.valid || !(reading.rightPos > reading.leftPos)) return false;
    if (!verify::profileOfRows(rows, stride, width, hmmSignalRows, profile_)) return false;
    const double left = double(reading.leftPos) * width, right = double(reading.rightPos) * width;
    const BCTypes type = verify::readingType(reading.bcType, reading.barcode);
    numbers_.assign(1, reading.barcode);
    verdict_ = verifier_.verify(profile_, type, numbers_, left, right);
    // Acceptance alone is not enough: the verifier must also have settled on the very number that
    // was read.
    return verdict_.accepted && verdict_.number == reading.barcode;
}

bool WholeSymbolCheck::readCandidates(const std::vector<VexoBarcodeDecoder::HmmCandidate>& candidates,
                                      const unsigned char* rows, std::size_t stride, uint32_t width,
                                      DecodeResult& out)
{
    verdict_ = verify::Verdict{};
    if (candidates.empty() || !verify::profileOfRows(rows, stride, width, hmmSignalRows, profile_)) return false;
    // Type by type, in the order the facade decodes them.
    for (BCTypes type : {BCT_EAN13, BCT_UPCE, BCT_EAN8}) {
        numbers_.clear();
        float left = 0.0f, right = 0.0f;
        for (const VexoBarcodeDecoder::HmmCandidate& c : candidates) {
            if (c.type != type) continue;
            numbers_.push_back(c.number);
            // The last candidate of the type sets the extent for the whole list.
            left = c.leftPos, right = c.rightPos;
        }
        if (numbers_.empty()) continue;
        verdict_ = verifier_.verify(profile_, type, numbers_, double(left) * width, double(right) * width);
        // The first accepted type wins; gaps are not compared between types.
        if (!verdict_.accepted) continue;
        out.reset();
        out.valid = true;
        out.barcode = verdict_.number;
        out.bcType = type;
        // A UPC-A number, as the HMM decoder reports one.
        if (type == BCT_EAN13 && out.barcode[0] == '0') out.barcode.erase(0, 1), out.bcType = BCT_UPCA;
        // A logistic curve over the gap to the closest rival: a gap of 0 gives 0.5, one of 15
        // about 0.9994.
        out.probability = float(1.0 / (1.0 + std::exp(-0.5 * verdict_.gap)));
        const verify::Geometry& g = verdict_.fit.geometry;
        const double modules = double(verdict_.modules);
        out.leftPos = float(g.x0 / width);
        // Module m lies at x0 + width * m / (1 + perspective * m). With x0 100, width 2, 95
        // modules and no perspective the right edge is at 290; a perspective of 0.001 pulls it in
        // to about 273.5.
        out.rightPos = float((g.x0 + g.width * modules / (1.0 + g.perspective * modules)) / width);
        out.hasBounds = true;
        out.usedWholeImageWidth = true;
        return true;
    }
    return false;
}

} // namespace vexo
