/*
 * Picks a grey value from the largest and smallest of three channels, averaging only when they
 * straddle 0.5.
 */
#include "image/ConvertToGrayMeanWVar.h"

#include <algorithm>

template <typename T>
T convertToGray_Mean_w_Var<T>::operator()(T a, T b, T c) const {
    const T hi = std::max(std::max(a, b), c);
    const T lo = std::min(std::min(a, b), c);
    if (lo > T(0.5)) return hi;
    if (hi <= T(0.5)) return lo;
    return T((c + (a + b)) / 3.0);
}

template struct convertToGray_Mean_w_Var<float>;
