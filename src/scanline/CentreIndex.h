#pragma once

#include <cmath>
#include <cstdint>

// The middle one of n rows or columns, 0-based: the upper (left) of the two
// middle ones when n is even. The band's centre row in a frame, the centre
// row set of a band and the centre guard's nominal column of a row set are
// all placed so.
inline int centreIndex(uint32_t n) {
    return int(std::floor(float(n) * 0.5f + 0.5f)) - 1;
}
