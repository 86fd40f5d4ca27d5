#pragma once

#include <cstdint>

// The decoding method a facade is built for.
enum DecodeAlgorithm : int32_t {
    DECODE_HYBRID = 0,   // scan-line decoder first, the HMM decoder for blurred colour frames
    DECODE_HMM = 1,      // the HMM decoder alone on colour frames
    DECODE_SCANLINE = 2, // the scan-line template decoder alone
};
