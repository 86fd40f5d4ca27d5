#include "compare/VexoReader.h"

namespace compare {

namespace {

const char* algorithmName(DecodeAlgorithm algorithm) {
    switch (algorithm) {
    case DECODE_SCANLINE:
        return "vexo scanline";
    case DECODE_HYBRID:
        return "vexo hybrid";
    case DECODE_HMM:
        return "vexo hmm";
    }
    return "vexo";
}

} // namespace

Symbology symbologyOf(int32_t bcType) {
    switch (bcType) {
    case BCT_EAN13:
        return Symbology::EAN13;
    case BCT_UPCA:
        return Symbology::UPCA;
    case BCT_EAN8:
        return Symbology::EAN8;
    case BCT_UPCE:
        return Symbology::UPCE;
    default:
        return Symbology::Other;
    }
}


VexoReader::VexoReader(DecodeAlgorithm algorithm, const std::string& templates, const std::string& blurModel)
    : algorithm_(algorithm), name_(algorithmName(algorithm)),
      facade_(algorithm, templates.c_str(), blurModel.c_str(), 0) {}

double VexoReader::read(const CompareFrame& frame, std::vector<RawReading>& out) {
    out.clear();
    // The facade takes mutable views but writes no pixel of the frame.
    const KiroImageView<unsigned char> gray(frame.width, frame.height, frame.width,
                                            const_cast<unsigned char*>(frame.gray.data()));
    const KiroImageView<KiroRGB> colour(frame.width, frame.height, frame.width,
                                        const_cast<KiroRGB*>(frame.colour.data()));
    const Clock::time_point start = Clock::now();
    if (algorithm_ == DECODE_SCANLINE)
        facade_.decode(&gray, 0, result_, BCT_NONE, 0, 0.0f, false);
    else
        facade_.decode(&colour, 0, result_, BCT_NONE, 0, 0.0f, false);
    const double micros = microsSince(start);
    if (result_.valid) out.push_back({symbologyOf(result_.bcType), result_.barcode});
    return micros;
}

} // namespace compare
