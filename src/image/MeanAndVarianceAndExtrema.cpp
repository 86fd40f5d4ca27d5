/*
 * Keeps running totals and extremes of short values, from which the variance follows without
 * storing the values.
 */
#include "image/MeanAndVarianceAndExtrema.h"

template <typename T>
void mean_and_variance_and_extrema<T>::operator()(short v) {
    const T value = T(v);
    sum += value;
    // The square is exact in 32-bit integers before it is rounded.
    sumSquares += T(int32_t(v) * int32_t(v));
    if (!(value > minimum)) minimum = value;
    if (!(maximum > value)) maximum = value;
    count += 1;
}

template <typename T>
T mean_and_variance_and_extrema<T>::variance() const {
    if (count <= 0) return 0;
    if (count == 1) return sumSquares - sum * sum;
    // Values 2 and 4 give (20 - 36 / 2) / 1 = 2.
    return (sumSquares - sum * sum / T(count)) / T(count - 1);
}

template struct mean_and_variance_and_extrema<float>;
