#pragma once

#include <cmath>
#include <limits>
#include <utility>

// Orders scores for sorting with not-a-number read as minus infinity, so that
// a NaN never breaks the strict weak ordering that the sorts rely on.
inline float orderable(float score) {
    return std::isnan(score) ? -std::numeric_limits<float>::infinity() : score;
}

// True when a ranks strictly before b in descending order.
inline bool scoresBefore(float a, float b) {
    return orderable(a) > orderable(b);
}

// Descending score, equal scores in ascending index. When each pair's index
// is its position before sorting, std::sort with this gives the order that
// std::stable_sort gives by score alone, without the buffer that
// stable_sort allocates.
template <typename Index>
bool rankedBefore(const std::pair<float, Index>& a, const std::pair<float, Index>& b) {
    if (scoresBefore(a.first, b.first)) return true;
    if (scoresBefore(b.first, a.first)) return false;
    return a.second < b.second;
}
