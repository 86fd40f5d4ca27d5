#pragma once
// EAN-2 and EAN-5 add-ons: the short symbol after a main symbol's end guard,
// 7 to 12 modules away: its start pattern 1011, then 2 or 5 characters of
// the L or G set with 01 between them. The sets carry its check: the value
// modulo 4 for EAN-2, a weighted sum of the digits for EAN-5.

#include "edge/DigitDecoder.h"
#include "edge/EdgeList.h"

#include <string>

namespace vexo::edge {

struct AddOnRead {
    std::string digits; // empty when there is no add-on
    double end = 0.0;   // outer edge of its last bar
};

// Reads the add-on whose start pattern's first bar opens at edge `first`
// (a falling edge) of `edges`, after a main symbol ending at edge first - 1
// with modules `module` wide and ink spread `spread`. The add-on needs
// `quietAfter` modules of light after it (up to the next edge of at least
// `realStep` grey levels or the profile's end).
AddOnRead readAddOn(const EdgeList& edges, int first, double module, double spread, double quietAfter,
                    float realStep, const DigitTolerance& tolerance);

} // namespace vexo::edge
