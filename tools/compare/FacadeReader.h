#pragma once
// This library through its facade: the scan-line decoder on the grey plane,
// or the hybrid or HMM decoder on the colour plane. No expected type is
// given, so every type is tried, as by the other readers.

#include "compare/Reader.h"

#include "api/VexoBarcodeDecoder.h"

#include <string>

namespace compare {

class FacadeReader : public Reader {
public:
    // The model paths are read by the hybrid and HMM algorithms only.
    FacadeReader(DecodeAlgorithm algorithm, const std::string& templates, const std::string& blurModel);

    const std::string& name() const override { return name_; }
    void read(const CompareFrame& frame, std::vector<std::string>& out) override;

private:
    DecodeAlgorithm algorithm_;
    std::string name_;
    VexoBarcodeDecoder facade_;
    DecodeResult result_;
};

} // namespace compare
