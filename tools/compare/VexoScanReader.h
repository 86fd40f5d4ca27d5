#pragma once
// This library's scan: the barcodes found anywhere in the frame, at any
// angle and on curved labels, with the hybrid decoder (the scan-line decoder
// alone without model files), on the frame's luminance. As the other
// readers, it is timed around its own call, luminance included.

#include "compare/Reader.h"

#include "scan/BarcodeScanner.h"

#include <string>

namespace compare {

class VexoScanReader : public Reader {
public:
    VexoScanReader(DecodeAlgorithm algorithm, const std::string& templates, const std::string& blurModel);

    const std::string& name() const override { return name_; }
    double read(const CompareFrame& frame, std::vector<RawReading>& out) override;

private:
    std::string name_;
    vexo::BarcodeScanner scanner_;
};

} // namespace compare
