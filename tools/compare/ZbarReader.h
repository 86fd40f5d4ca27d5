#pragma once
// zbar (libzbar) on the grey plane, with EAN-13, UPC-A, EAN-8 and UPC-E
// enabled and everything else off; otherwise its default settings (every
// row and every column scanned).

#include "compare/Reader.h"

#include <string>

namespace zbar {
struct zbar_image_scanner_s;
struct zbar_image_s;
} // namespace zbar

namespace compare {

class ZbarReader : public Reader {
public:
    ZbarReader();
    ~ZbarReader() override;
    ZbarReader(const ZbarReader&) = delete;
    ZbarReader& operator=(const ZbarReader&) = delete;

    const std::string& name() const override { return name_; }
    void read(const CompareFrame& frame, std::vector<std::string>& out) override;

private:
    std::string name_ = "zbar";
    zbar::zbar_image_scanner_s* scanner_;
    zbar::zbar_image_s* image_;
};

} // namespace compare
