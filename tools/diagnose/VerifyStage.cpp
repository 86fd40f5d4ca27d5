/*
 * Fits the HMM candidates of each type, as whole symbols, to the band of rows the decoder read.
 * verifyStage reduces the band to one luminance profile, which all types share, and then asks a
 * verifier about each candidate alone and about all of them together. reportOf flattens each
 * verdict into the report's own struct.
 */
#include "diagnose/VerifyStage.h"

#include "scan/Luminance.h"
#include "scan/WholeSymbolCheck.h"
#include "verify/ReadingVerifier.h"

namespace diagnose {

namespace {

// Anything other than UPC-E and EAN-8 is treated as EAN-13.
BCTypes typeOfDecoder(BCDTypes type) {
    return type == UPCE ? BCT_UPCE : type == EAN8 ? BCT_EAN8 : BCT_EAN13;
}

SymbolFitReport reportOf(const vexo::verify::Verdict& v) {
    SymbolFitReport r;
    r.number = v.number;
    r.accepted = v.accepted;
    r.plausible = v.plausible;
    r.rms = v.rms;
    r.contrast = v.contrast;
    r.gap = v.gap;
    r.rival = v.rival;
    r.rivals = v.rivals;
    const vexo::verify::Geometry& g = v.fit.geometry;
    // The geometry's width is the width of one module in pixels, hence the other name in the
    // report.
    r.x0 = g.x0, r.modulePx = g.width, r.perspective = g.perspective;
    r.sigma = g.sigma, r.radius = g.radius, r.growth = g.growth;
    r.light = v.fit.light, r.dark = v.fit.dark;
    return r;
}

} // namespace

VerifyStage verifyStage(const ColourFrame& frame, int rowOffset, const std::vector<TypeDecode>& types) {
    VerifyStage stage;
    stage.rows = vexo::hmmSignalRows;
    stage.firstRow = vexo::hmmFirstRow(int(frame.height), rowOffset);
    // A band partly outside the frame would index past the pixels, so the stage is returned with
    // its rows and no types.
    if (stage.firstRow < 0 || stage.firstRow + stage.rows > int(frame.height)) return stage;
    // The rows' luminance, as the reader takes it from a colour frame.
    std::vector<unsigned char> grey(std::size_t(frame.width) * std::size_t(stage.rows));
    // The copy holds only the band, so its row 0 is frame row firstRow: at width 640, band row 2
    // and column 5 go to index 1285.
    for (int r = 0; r < stage.rows; ++r)
        for (uint32_t x = 0; x < frame.width; ++x)
            grey[std::size_t(r) * frame.width + x] =
                vexo::luminance(frame.pixels[std::size_t(stage.firstRow + r) * frame.width + x]);
    vexo::verify::Profile profile;
    vexo::verify::profileOfRows(grey.data(), frame.width, frame.width, stage.rows, profile);
    stage.noise = profile.noise;
    for (const TypeDecode& t : types) {
        // Types without candidates are left out, so an empty list means that no type had one.
        if (t.candidates.empty()) continue;
        VerifyType v;
        v.type = t.type;
        std::vector<std::string> numbers;
        vexo::verify::ReadingVerifier alone;
        for (const auto& [number, score] : t.candidates) {
            numbers.push_back(number);
            // A list of one number tests the candidate without the other candidates beside it,
            // within the limits the decoder used.
            v.alone.push_back(reportOf(alone.verify(profile, typeOfDecoder(t.type), {number}, t.candidateLeft,
                                                    t.candidateRight)));
        }
        // The joint check takes the options meant for candidate lists, while the single checks use
        // the defaults, so the two verdicts can differ for the same number.
        vexo::verify::ReadingVerifier together(vexo::candidateOptions());
        v.together = reportOf(together.verify(profile, typeOfDecoder(t.type), numbers, t.candidateLeft,
                                              t.candidateRight));
        stage.types.push_back(v);
    }
    return stage;
}

} // namespace diagnose
