#pragma once
// The checks a band's reading must pass before the scan reports it, beyond
// its quiet zones and the bands that agree on it: each decodes or reads the
// band again, so they run once a number is confirmed.

#include "api/VexoBarcodeDecoder.h"
#include "edge/UpcEanLineReader.h"
#include "locate/BandCut.h"
#include "symbology/DecodeResult.h"

#include <string>
#include <vector>

namespace vexo {

class ReadingChecks {
public:
    ReadingChecks();

    // Whether `reader`'s reading `number` of `band` stays the same when its
    // bars print thicker or thinner: the band decoded again with its levels
    // bent either way, and with its dark bars grown and shrunk by half a
    // sample, gives no other valid number.
    bool holdsUnderBarWidthChange(const std::vector<unsigned char>& band, const BandGeometry& g, float curvature,
                                  BCTypes expected, VexoBarcodeDecoder& reader, const std::string& number);
    // Whether the edge reader, as a second opinion, reads the band's centre
    // rows as `number`: the band's own samples, quiet zones as short as the
    // band keeps, and looser widths, as blur has already defeated the strict
    // reader there.
    bool edgesAgree(const std::vector<unsigned char>& band, const BandGeometry& g, const std::string& number);
    // Whether `facade` (of the hybrid or HMM algorithm) reads the band as
    // `number`. The hybrid pipeline lets a scan-line reading of a blurred
    // short symbol stand only when the HMM decoder of its type agrees, as
    // blur makes the scan-line decoder read a short symbol in bars that hold
    // none, or take one short symbol for another.
    bool facadeAgrees(const std::vector<unsigned char>& band, const BandGeometry& g, float curvature,
                      BCTypes expected, VexoBarcodeDecoder& facade, const std::string& number);

private:
    edge::UpcEanLineReader secondOpinion;
    std::vector<edge::LineReading> readings;
    std::vector<float> profile;
    std::vector<unsigned char> bent;
    DecodeResult check;
};

} // namespace vexo
