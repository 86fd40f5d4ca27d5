#pragma once

namespace BeliefPropagation {

// A probability held as its natural logarithm in a 32-bit float. It has no
// arithmetic of its own: the table operations combine values through
// BPValueOps and the aggregators, and callers read and write `value`, the
// stored logarithm (taking exp where they need a probability).
struct ProbabilityLogStored32 {
    float value = 0.0f;

    constexpr ProbabilityLogStored32() = default;
    // Implicit, so that a log score can be written straight into a table entry.
    constexpr ProbabilityLogStored32(float log_probability) : value(log_probability) {}
};

static_assert(sizeof(ProbabilityLogStored32) == 4, "a log-stored probability is one 32-bit float");

} // namespace BeliefPropagation
