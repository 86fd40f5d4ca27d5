#pragma once

#include "bp/ProbabilityLogStored32.h"

#include <limits>

namespace BeliefPropagation {

// The value operations a table needs: the unit (fill value of new entries),
// the zero, the product of two values and the inverse of one. Plain
// probabilities multiply; log-stored probabilities add.
template <typename T>
struct BPValueOps;

template <>
struct BPValueOps<float> {
    static constexpr float unit() { return 1.0f; }
    static constexpr float zero() { return 0.0f; }
    static float product(float a, float b) { return a * b; }
    static float inverse(float x) { return 1.0f / x; }
};

template <>
struct BPValueOps<ProbabilityLogStored32> {
    using P = ProbabilityLogStored32;
    static constexpr P unit() { return P(0.0f); }
    static constexpr P zero() { return P(-std::numeric_limits<float>::infinity()); }
    static P product(P a, P b) { return P(a.value + b.value); }
    static P inverse(P x) { return P(-x.value); }
};

} // namespace BeliefPropagation
