#pragma once
// This library through its facade: the scan-line decoder on the grey plane,
// or the hybrid or HMM decoder on the colour plane. No expected type is
// given, so every type is tried, as by the other readers.

#include "compare/Reader.h"

#include "api/VexoBarcodeDecoder.h"

#include <string>

namespace compare {

// The comparison's symbology of a BCTypes value.
Symbology symbologyOf(int32_t bcType);

class VexoReader : public Reader {
public:
    // The model paths are read by the hybrid and HMM algorithms only.
    VexoReader(DecodeAlgorithm algorithm, const std::string& templates, const std::string& blurModel);

    const std::string& name() const override { return name_; }
    double read(const CompareFrame& frame, std::vector<RawReading>& out) override;

    // Whether the last valid reading came from the HMM decoder.
    bool lastFromHmm() const { return result_.valid && result_.usedWholeImageWidth; }

private:
    DecodeAlgorithm algorithm_;
    std::string name_;
    VexoBarcodeDecoder facade_;
    DecodeResult result_;
};

} // namespace compare
