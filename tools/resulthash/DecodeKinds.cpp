/*
 * Decodes a frame in several ways and writes each result as one line of text. The decoders are
 * built once and reused for all frames, and they share one DecodeResult, so each result is turned
 * into text before the next decode overwrites it. Floats are written as their bits, so that even
 * the smallest change shows. The order of the calls in decode must match the list in names.
 */
#include "resulthash/DecodeKinds.h"

#include "api/VexoBarcodeDecoder.h"
#include "scan/BarcodeScanner.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace resulthash {
namespace {

// Prints the bit pattern as eight hex digits, so 1.0 is 3f800000, and 0.0 and -0.0 differ. memcpy
// reads the bits without breaking the aliasing rules.
std::string bitsOf(float v) {
    uint32_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    char text[16];
    std::snprintf(text, sizeof text, "%08x", unsigned(u));
    return text;
}

// valid type number score probability left right flags curvature; the
// score also in decimal for a reader of a dump.
std::string lineOf(const DecodeResult& r) {
    char score[32];
    std::snprintf(score, sizeof score, "%.6g", double(r.score));
    // Fields are parted by single spaces, and an unset flag prints as a dash, so the flag group
    // always has three characters.
    std::string line = std::string(r.valid ? "1" : "0") + " " + std::to_string(r.bcType) + " " + r.barcode + " " +
                       score + " " + bitsOf(r.score) + " " + bitsOf(r.probability) + " " + bitsOf(r.leftPos) + " " +
                       bitsOf(r.rightPos) + " " + bitsOf(r.curvatureAngle) + " " + (r.promising ? "p" : "-") +
                       (r.hasBounds ? "b" : "-") + (r.usedWholeImageWidth ? "w" : "-");
    // Each run info adds one bracketed group in the order of the result, so a change in that order
    // changes the line too.
    for (const BCTypeRunInfo& info : r.runInfos)
        line += " [" + std::to_string(info.bcType) + " " + bitsOf(info.blur) + " " + std::to_string(info.decision) +
                (info.considered ? "c" : "-") + (info.isResultType ? "r" : "-") + "]";
    return line;
}

std::string lineOf(const std::vector<vexo::ScannedBarcode>& found) {
    // The count comes first, so a scan that finds nothing still gives the line "0".
    std::string line = std::to_string(found.size());
    for (const vexo::ScannedBarcode& b : found) {
        line += " " + std::to_string(int(b.type)) + " " + b.number + " " + bitsOf(b.confidence) +
                (b.blurred ? " hmm" : " line");
        for (const vexo::ScanPoint& p : b.corners) line += " " + bitsOf(p.x) + "," + bitsOf(p.y);
    }
    return line;
}

} // namespace

// Defined here, so the header needs only a forward declaration of it.
struct DecodeKinds::Decoders {
    explicit Decoders(const Models& m)
        : scanLine(DECODE_SCANLINE, "", "", 0), hybrid(DECODE_HYBRID, m.templates.c_str(), m.blurModel.c_str(), 0),
          hmm(DECODE_HMM, m.templates.c_str(), m.blurModel.c_str(), 0),
          scanner(DECODE_HYBRID, m.templates.c_str(), m.blurModel.c_str(), 0)
    {
    }
    VexoBarcodeDecoder scanLine;
    VexoBarcodeDecoder hybrid;
    VexoBarcodeDecoder hmm;
    vexo::BarcodeScanner scanner;
    DecodeResult result;
};

DecodeKinds::DecodeKinds(const Models& models) : d(std::make_unique<Decoders>(models)) {}
// The destructor is defaulted here because unique_ptr needs the complete Decoders type to delete
// it.
DecodeKinds::~DecodeKinds() = default;

const std::vector<std::string>& DecodeKinds::names() {
    // The position links a name to its line: the fourth name belongs to the fourth line from
    // decode. A new kind has to be added at the same place in both.
    static const std::vector<std::string> kinds = {
        "scanline grey", "scanline colour", "scanline curved", "scanline rows", "hybrid grey",
        "hybrid colour", "hmm grey",        "scan"};
    return kinds;
}

std::vector<std::string> DecodeKinds::decode(const CorpusFrame& frame) {
    std::vector<std::string> lines;
    // An empty frame still gives one line for each kind, so the positions stay aligned with names.
    if (frame.gray.empty()) return std::vector<std::string>(names().size(), "no frame");
    // The facade takes mutable views but writes no pixel of the frame.
    auto* gray = const_cast<unsigned char*>(frame.gray.data());
    // The bytes are read as packed pixels, which needs KiroRGB to be exactly three bytes.
    auto* rgb = reinterpret_cast<KiroRGB*>(const_cast<unsigned char*>(frame.rgb.data()));
    KiroImageView<unsigned char> grayView(frame.width, frame.height, frame.width, gray);
    KiroImageView<KiroRGB> colourView(frame.width, frame.height, frame.width, rgb);
    DecodeResult& r = d->result;
    // Runs one decode and adds its line at once, while r still holds that result.
    auto run = [&](VexoBarcodeDecoder& decoder, bool colour, short rowOffset, float curvature, bool runInfo) {
        if (colour)
            decoder.decode(&colourView, 0, r, BCT_NONE, rowOffset, curvature, runInfo);
        else
            decoder.decode(&grayView, 0, r, BCT_NONE, rowOffset, curvature, runInfo);
        lines.push_back(lineOf(r));
    };
    run(d->scanLine, false, 0, 0.0f, false);
    run(d->scanLine, true, 0, 0.0f, false);
    run(d->scanLine, false, 0, -1.0f, false);
    // An eighth of the height moves the rows off the centre: 60 rows for a frame 480 high.
    run(d->scanLine, false, short(frame.height / 8), 0.0f, false);
    // The hybrid and HMM runs ask for run infos, so their lines also carry the blur and decision
    // of each type.
    run(d->hybrid, false, 0, 0.0f, true);
    run(d->hybrid, true, 0, 0.0f, true);
    run(d->hmm, false, 0, 0.0f, true);
    vexo::ScanSettings settings;
    settings.curvature = -1.0f;
    // The scanner returns a list of barcodes and not a DecodeResult, so it goes through the other
    // lineOf.
    lines.push_back(lineOf(d->scanner.scan(KiroImageViewConst<unsigned char>(grayView), settings)));
    return lines;
}

} // namespace resulthash
