#pragma once

// What the fuzz harnesses share: reading an input's fields, and the check
// that a number read is a well-formed one of its type.

#include "symbology/BCTypes.h"
#include "synth/Symbol.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzinput {

// An input's bytes; a field past its end reads as 0.
struct Bytes {
    const uint8_t* data;
    std::size_t size;
    uint8_t at(std::size_t i) const { return i < size ? data[i] : 0; }
    uint16_t u16(std::size_t i) const { return uint16_t(at(i) | at(i + 1) << 8); }
    uint32_t u32(std::size_t i) const { return uint32_t(u16(i)) | uint32_t(u16(i + 2)) << 16; }
};

// Why `digits` is not a valid number of the BCTypes `type` (13 digits for
// EAN-13, 12 for UPC-A, 8 for EAN-8 and for UPC-E, each with its check
// digit), or an empty string.
inline std::string numberProblem(const std::string& digits, int type) {
    for (char c : digits)
        if (c < '0' || c > '9') return "a reading with non-digits: '" + digits + "'";
    static constexpr std::size_t lengths[] = {13, 12, 8, 8};
    if (type < BCT_EAN13 || type > BCT_UPCE) return "a reading of type " + std::to_string(type);
    if (digits.size() != lengths[type]) return "a reading of the wrong length for its type: " + digits;
    const std::string full = type == BCT_UPCE ? synth::expandUpce(digits) : digits;
    if (full.empty()) return "a UPC-E reading that does not expand: " + digits;
    if (synth::checkDigit(full.substr(0, full.size() - 1)) != full.back() - '0')
        return "a reading with a wrong check digit: " + digits;
    return "";
}

} // namespace fuzzinput
