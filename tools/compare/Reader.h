#pragma once
// One barcode reader of the comparison, called directly on one frame.

#include "compare/CompareFrame.h"

#include <string>
#include <vector>

namespace compare {

class Reader {
public:
    virtual ~Reader() = default;
    virtual const std::string& name() const = 0;
    // Reads the frame: `out` gets the text of every valid symbol the reader
    // reports (cleared first). This call is what the comparison times.
    virtual void read(const CompareFrame& frame, std::vector<std::string>& out) = 0;
};

} // namespace compare
