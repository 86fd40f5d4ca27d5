#pragma once
// This library's reader (vexo::Reader) on the grey plane, with the options
// it is built with: its defaults (scan mode, hybrid decoder), the scan with
// the scan-line decoder alone, or plain mode.

#include "compare/Reader.h"

#include "vexo/Reader.h"

#include <string>

namespace compare {

class VexoReader : public Reader {
public:
    // Throws vexo::Error when the reader cannot be built (no model files).
    VexoReader(std::string name, const vexo::ReaderOptions& options);

    const std::string& name() const override { return name_; }
    void read(const CompareFrame& frame, std::vector<std::string>& out) override;

private:
    std::string name_;
    vexo::Reader reader_;
};

} // namespace compare
