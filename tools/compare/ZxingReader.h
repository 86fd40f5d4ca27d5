#pragma once
// zxing-cpp (libzxing) on the grey plane, looking for EAN-13, UPC-A, EAN-8
// and UPC-E only, through ReadBarcode (the strongest symbol): its
// ReadBarcodes stops the process on a failed assertion (Result::operator==)
// on some photos in zxing-cpp 1.4. Two settings: its defaults (try harder,
// rotated and downscaled images), and fast, with those three switched off
// as its reader's -fast, -norotate and -noscale options do.

#include "compare/Reader.h"

#include <memory>
#include <string>

namespace compare {

class ZxingReader : public Reader {
public:
    explicit ZxingReader(bool fast);
    ~ZxingReader() override;

    const std::string& name() const override { return name_; }
    void read(const CompareFrame& frame, std::vector<std::string>& out) override;

private:
    struct Settings;
    std::string name_;
    std::unique_ptr<Settings> settings_;
};

} // namespace compare
