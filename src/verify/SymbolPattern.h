#pragma once
// The bars of a symbol for a number, in module widths: what the verifier
// renders and fits to a band's profile.

#include "symbology/BCTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vexo::verify {

struct SymbolPattern {
    // Bar k covers [edges[2k], edges[2k + 1]), in modules from the start
    // guard's first bar; the edges rise.
    std::vector<float> edges;
    // Modules from the start guard's first bar to the end guard's last.
    int modules = 0;
    // Each of those modules: 1 for a bar.
    std::vector<uint8_t> bars;
};

// Digits of a number of `type`: 13 for EAN-13, 12 for UPC-A, 8 for EAN-8
// and UPC-E; 0 for no type.
std::size_t numberLength(BCTypes type);

// The type a decoder's reading of `number` is checked as: EAN-8 and UPC-E as
// they are, and a UPC-A by its twelve digits whether reported as UPC-A or as
// EAN-13.
BCTypes readingType(int32_t bcType, const std::string& number);

// Whether `number` is a well-formed number of `type` with a check digit that
// holds: 13 digits for EAN-13, 12 for UPC-A, 8 for EAN-8 and for UPC-E
// (number system 0 or 1, six digits, check digit).
bool isValidNumber(BCTypes type, const std::string& number);

// The bars of `number`; false (and `out` empty) when it is not a valid
// number of `type`.
bool symbolPattern(BCTypes type, const std::string& number, SymbolPattern& out);

} // namespace vexo::verify
