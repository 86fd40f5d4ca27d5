#pragma once

#include <cmath>
#include <limits>

// Orders scores for sorting with not-a-number read as minus infinity, so that
// a NaN never breaks the strict weak ordering that the sorts rely on.
inline float orderable(float score) {
    return std::isnan(score) ? -std::numeric_limits<float>::infinity() : score;
}

// True when a ranks strictly before b in descending order.
inline bool scoresBefore(float a, float b) {
    return orderable(a) > orderable(b);
}
