#pragma once

#include "symbology/BCTypes.h"

#include <cstdint>

// The barcode type as the decoders see it; also the index of every per-type
// table. A UPC-A symbol is an EAN-13 whose first digit is 0.
// -1 (BCD_NONE) stands for "no particular type".
enum BCDTypes : int32_t {
    EAN13 = 0,
    EAN8 = 1,
    UPCE = 2,
};

// Not an enumerator, so that switches over the three types stay complete.
constexpr BCDTypes BCD_NONE = static_cast<BCDTypes>(-1);

// Maps a caller's type to the decoders' type; anything but the four caller
// types (negative values included) maps to BCD_NONE.
constexpr BCDTypes bcTypeToBCDType(int32_t bcType) {
    switch (bcType) {
    case BCT_EAN13:
    case BCT_UPCA:
        return EAN13;
    case BCT_EAN8:
        return EAN8;
    case BCT_UPCE:
        return UPCE;
    default:
        return BCD_NONE;
    }
}

// True for EAN13, EAN8 and UPCE: a value that may index the per-type tables.
constexpr bool isBCDType(int32_t type) {
    return type >= EAN13 && type <= UPCE;
}
