#pragma once
// One barcode reader of the comparison, run on one frame at a time.

#include "compare/CompareFrame.h"
#include "compare/Readings.h"

#include <chrono>
#include <string>
#include <vector>

namespace compare {

struct RawReading {
    Symbology symbology = Symbology::Other;
    std::string text;
};

class Reader {
public:
    virtual ~Reader() = default;
    virtual const std::string& name() const = 0;
    // Reads the frame; `out` gets every symbol the reader reports (cleared
    // first). Returns the microseconds that the reader's own decode call took
    // (what the comparison times); NaN when the reader failed on the frame.
    virtual double read(const CompareFrame& frame, std::vector<RawReading>& out) = 0;
    // Frames on which the reader failed (its process stopped).
    virtual int failures() const { return 0; }
};

using Clock = std::chrono::steady_clock;

inline double microsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace compare
