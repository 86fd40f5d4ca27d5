#pragma once

#include "bp/BPPotential.h"

#include <cmath>
#include <limits>
#include <vector>

namespace bptest {

using BeliefPropagation::BPPotential;
using BeliefPropagation::BPVariable;
using BeliefPropagation::ProbabilityLogStored32;

// Converts between probabilities and the stored form of each value type, so
// that one test body serves both: floats hold the probability, the log type
// its natural logarithm.
template <typename T>
struct Values;

template <>
struct Values<float> {
    static float from(double p) { return static_cast<float>(p); }
    static double to(float v) { return v; }
};

template <>
struct Values<ProbabilityLogStored32> {
    static ProbabilityLogStored32 from(double p) {
        return ProbabilityLogStored32(std::log(static_cast<float>(p)));
    }
    static double to(ProbabilityLogStored32 v) { return std::exp(static_cast<double>(v.value)); }
};

template <typename T>
double stored(const T& v);
template <>
inline double stored(const float& v) {
    return v;
}
template <>
inline double stored(const ProbabilityLogStored32& v) {
    return v.value;
}

// A potential over the given variables, initialised and allocated, with the
// probabilities given in layout order (or unit entries when none are given).
template <typename T>
BPPotential<T> make_potential(const std::vector<BPVariable*>& variables,
                              const std::vector<double>& probabilities = {},
                              typename BPPotential<T>::IndexCache* cache = nullptr) {
    BPPotential<T> p;
    for (BPVariable* v : variables) p.add_variable(v);
    p.set_index_cache(cache);
    p.initialize(true);
    for (size_t i = 0; i < probabilities.size() && i < p.get_data().size(); ++i)
        p.get_data()[i] = Values<T>::from(probabilities[i]);
    return p;
}

// The entry of a potential at the states given per variable id (a vector
// indexed by id, large enough for every id in scope).
template <typename T>
const T& entry_at(const BPPotential<T>& p, const std::vector<int>& state_by_id) {
    std::vector<int> index;
    for (const BPVariable* v : p.get_variables()) index.push_back(state_by_id[v->id]);
    return p(index);
}

// Calls visit(state_by_id) for every joint state of the variables, the last
// one varying fastest.
template <typename Visit>
void for_each_state(const std::vector<BPVariable*>& variables, int max_id, Visit visit) {
    std::vector<int> state(max_id + 1, 0);
    for (;;) {
        visit(state);
        size_t k = variables.size();
        while (k > 0) {
            --k;
            BPVariable* v = variables[k];
            if (++state[v->id] < v->get_cardinality()) break;
            state[v->id] = 0;
            if (k == 0) return;
        }
        if (variables.empty()) return;
    }
}

} // namespace bptest
