#pragma once

#include <cstdint>

// The barcode type as callers of the decoder name it. UPC-A is listed apart
// from EAN-13 for callers, although both are read as EAN-13 internally.
// -1 (BCT_NONE) stands for "no type".
enum BCTypes : int32_t {
    BCT_EAN13 = 0,
    BCT_UPCA = 1,
    BCT_EAN8 = 2,
    BCT_UPCE = 3,
};

// Not an enumerator, so that switches over the four types stay complete.
constexpr BCTypes BCT_NONE = static_cast<BCTypes>(-1);
