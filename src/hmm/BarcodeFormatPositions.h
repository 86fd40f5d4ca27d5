#pragma once

#include "symbology/BCDTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Symbol codes of the positions of a symbol, shared with the template models:
// digits 0-9 of set L are 0-9, of set G 11-20, of set R 22-31; the guards are
// 10 (start), 21 (middle), 32 (end) and 33 (the six-module UPC-E end guard).
namespace SymbolCodes {
constexpr uint8_t START_GUARD = 10;
constexpr uint8_t MIDDLE_GUARD = 21;
constexpr uint8_t END_GUARD = 32;
constexpr uint8_t UPCE_END_GUARD = 33;
} // namespace SymbolCodes

// The left-to-right chain of symbol positions of one barcode type: for each
// position its name, width in modules, module range from the left edge of the
// start guard, the codes that may stand there, and whether it is a digit.
struct BarcodeFormatPositions {
    std::vector<std::string> names;
    std::vector<uint32_t> widths;
    std::vector<std::pair<uint32_t, uint32_t>> module_ranges; // [first, second)
    std::vector<std::vector<uint8_t>> allowed_symbols;
    std::vector<bool> is_digit;
    uint32_t num_digits = 0;

    // Any type but EAN13, EAN8 and UPCE gives an empty chain.
    explicit BarcodeFormatPositions(BCDTypes type);

    size_t size() const { return names.size(); }
    // Width of the whole symbol in modules (0 for an empty chain).
    uint32_t total_modules() const { return module_ranges.empty() ? 0 : module_ranges.back().second; }

private:
    void append(std::string name, uint32_t width, const std::vector<uint8_t>& allowed, bool digit);
};
