#pragma once

#include "bp/ProbabilityLogStored32.h"

#include <cmath>
#include <limits>

namespace BeliefPropagation {

// Tags that select how the values of an eliminated variable are combined.
//
// combine_rows(src, dst, count, width) reads `count` rows of `width` values
// (row t starts at src + t * width) and writes to dst[j] the combination of
// the column src[j], src[j + width], ... taken in row order. dst is either
// src itself or ends at or before src, so rows are read before they are
// overwritten.
template <typename T>
struct BPSumAggr;

template <typename T>
struct BPMaxAggr;

template <>
struct BPSumAggr<float> {
    // x0 + x1 + ... of one column, `stride` apart; the sum combine_rows
    // gives for that column.
    static float combine(const float* first, int count, int stride) {
        float sum = first[0];
        for (int t = 1; t < count; ++t) sum += first[t * stride];
        return sum;
    }

    // x0 + x1 + ... in row order, accumulated row by row.
    static void combine_rows(const float* src, float* dst, int count, int width) {
        for (int j = 0; j < width; ++j) dst[j] = src[j];
        for (int t = 1; t < count; ++t) {
            const float* row = src + t * width;
            for (int j = 0; j < width; ++j) dst[j] += row[j];
        }
    }
};

// The sum of probabilities in the log domain: m + log(sum exp(x - m)) with m
// the largest value, which keeps the exponentials in range. A column whose
// values are all minus infinity (probability 0) sums to minus infinity, not
// to the not-a-number that exp(-inf - -inf) would give.
template <>
struct BPSumAggr<ProbabilityLogStored32> {
    static ProbabilityLogStored32 combine(const ProbabilityLogStored32* first, int count, int stride) {
        float m = first[0].value;
        for (int t = 1; t < count; ++t) {
            if (first[t * stride].value > m) m = first[t * stride].value;
        }
        if (m == -std::numeric_limits<float>::infinity()) return ProbabilityLogStored32(m);
        float acc = std::exp(first[0].value - m);
        for (int t = 1; t < count; ++t) acc += std::exp(first[t * stride].value - m);
        return ProbabilityLogStored32(m + std::log(acc));
    }

    // Column by column: dst[j] is written only after its own column is read,
    // and no later column reads it.
    static void combine_rows(const ProbabilityLogStored32* src, ProbabilityLogStored32* dst, int count,
                             int width) {
        for (int j = 0; j < width; ++j) dst[j] = combine(src + j, count, width);
    }
};

// The maximum keeps the running value unless the next one is strictly
// greater, the same comparisons per column as a scan down it.
template <>
struct BPMaxAggr<float> {
    static void combine_rows(const float* src, float* dst, int count, int width) {
        if (width == 1) {
            float best = src[0];
            for (int t = 1; t < count; ++t) best = src[t] > best ? src[t] : best;
            dst[0] = best;
            return;
        }
        for (int j = 0; j < width; ++j) dst[j] = src[j];
        for (int t = 1; t < count; ++t) {
            const float* row = src + t * width;
            for (int j = 0; j < width; ++j) dst[j] = row[j] > dst[j] ? row[j] : dst[j];
        }
    }
};

template <>
struct BPMaxAggr<ProbabilityLogStored32> {
    static void combine_rows(const ProbabilityLogStored32* src, ProbabilityLogStored32* dst, int count,
                             int width) {
        if (width == 1) {
            float best = src[0].value;
            for (int t = 1; t < count; ++t) best = src[t].value > best ? src[t].value : best;
            dst[0].value = best;
            return;
        }
        for (int j = 0; j < width; ++j) dst[j] = src[j];
        for (int t = 1; t < count; ++t) {
            const ProbabilityLogStored32* row = src + t * width;
            for (int j = 0; j < width; ++j)
                dst[j].value = row[j].value > dst[j].value ? row[j].value : dst[j].value;
        }
    }
};

} // namespace BeliefPropagation
