/*
 * Adapts the facade to the common reader interface: the algorithm chosen at construction decides
 * which plane is decoded, and a reading gives at most one number.
 */
#include "compare/FacadeReader.h"

namespace compare {

namespace {

const char* algorithmName(DecodeAlgorithm algorithm) {
    switch (algorithm) {
    case DECODE_SCANLINE:
        return "facade-scanline";
    case DECODE_HYBRID:
        return "facade-hybrid";
    case DECODE_HMM:
        return "facade-hmm";
    }
    return "facade";
}

} // namespace

FacadeReader::FacadeReader(DecodeAlgorithm algorithm, const std::string& templates,
                           const std::string& blurModel)
    : algorithm_(algorithm), name_(algorithmName(algorithm)),
      facade_(algorithm, templates.c_str(), blurModel.c_str(), 0) {}

// The result is a member reused by each call, so one reader can't serve two threads at once.
void FacadeReader::read(const CompareFrame& frame, std::vector<std::string>& out) {
    // Cleared first, so a frame without a reading leaves no number from the frame before.
    out.clear();
    // The facade takes mutable views but writes no pixel of the frame.
    const KiroImageView<unsigned char> gray(frame.width, frame.height, frame.width,
                                            const_cast<unsigned char*>(frame.gray.data()));
    const KiroImageView<KiroRGB> colour(frame.width, frame.height, frame.width,
                                        const_cast<KiroRGB*>(frame.colour.data()));
    // The scan-line path needs the grey plane filled beforehand.
    if (algorithm_ == DECODE_SCANLINE)
        facade_.decode(&gray, 0, result_, BCT_NONE, 0, 0.0f, false);
    else
        facade_.decode(&colour, 0, result_, BCT_NONE, 0, 0.0f, false);
    if (result_.valid) out.push_back(result_.barcode);
}

} // namespace compare
