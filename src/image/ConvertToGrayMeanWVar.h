#pragma once

// Reduces three planes scaled to [0, 1] to one grey value: bright pixels (all
// channels above 0.5) keep their brightest channel, dark ones (all at most 0.5)
// their darkest, mixed ones the mean (c + (a + b)) / 3.
template <typename T>
struct convertToGray_Mean_w_Var {
    T operator()(T a, T b, T c) const;
};
