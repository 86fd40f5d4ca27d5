#pragma once

#include <cstdint>

// Running statistics of a range of short values, applied with std::for_each
// (which takes the record by value and returns the updated copy).
//
// minimum starts at the largest finite float and maximum at the smallest
// positive normal float (not the lowest float), so the maximum of an
// all-negative range stays at that starting value.
template <typename T>
struct mean_and_variance_and_extrema {
    int32_t count = 0;
    T sum = 0;
    T sumSquares = 0;
    T minimum = 3.40282347e+38f;
    T maximum = 1.17549435e-38f;

    void operator()(short v);

    // Sample variance: 0 for no values, sumSquares - sum * sum for one value
    // (no division), otherwise (sumSquares - sum * sum / count) / (count - 1).
    T variance() const;
};
