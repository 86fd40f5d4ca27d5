#include "scan/WholeSymbolCheck.h"

namespace vexo {

namespace {

// The verifier's type of a reading: the HMM decoder reports UPC-A as
// EAN-13's type with twelve digits.
BCTypes typeOf(const DecodeResult& r)
{
    if (r.bcType == BCT_UPCE || r.bcType == BCT_EAN8) return BCTypes(r.bcType);
    return r.barcode.size() == 12 ? BCT_UPCA : BCT_EAN13;
}

} // namespace

verify::VerifierOptions sharpBandOptions()
{
    verify::VerifierOptions o;
    o.maxRmsShare = 0.25;
    o.minGap = 20.0;
    return o;
}

int hmmFirstRow(int height, int rowOffset)
{
    return height / 2 - hmmSignalRows / 2 + rowOffset;
}

bool WholeSymbolCheck::fits(const unsigned char* rows, std::size_t stride, uint32_t width,
                            const DecodeResult& reading)
{
    verdict_ = verify::Verdict{};
    if (!reading.valid || !(reading.rightPos > reading.leftPos)) return false;
    if (!verify::profileOfRows(rows, stride, width, hmmSignalRows, profile_)) return false;
    const double left = double(reading.leftPos) * width, right = double(reading.rightPos) * width;
    verdict_ = verifier_.verify(profile_, typeOf(reading), {reading.barcode}, left, right);
    return verdict_.accepted && verdict_.number == reading.barcode;
}

} // namespace vexo
