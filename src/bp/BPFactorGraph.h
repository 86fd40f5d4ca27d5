#pragma once

#include "bp/BPFactor.h"
#include "bp/BPMode.h"

#include <map>

namespace BeliefPropagation {

// A tree of factors and its message schedule. The graph refers to factors by
// pointer; the caller keeps them alive and at fixed addresses.
//
// Each directed edge sends one message per calibration, so the beliefs are
// exact on a tree; factors on a cycle never become ready and stay
// uncalibrated.
template <typename T>
class BPFactorGraph {
public:
    // Registers a factor under its id, replacing one with the same id; null
    // is ignored.
    void add_factor(BPFactor<T>* factor);
    BPFactor<T>* get_factor(int id) const;

    // Makes two registered factors neighbours of each other; nothing happens
    // unless both ids are registered. Each pair is connected once.
    void connect_factors(int id1, int id2);
    void connect_factors(const BPFactor<T>& f1, const BPFactor<T>& f2) {
        connect_factors(f1.get_id(), f2.get_id());
    }

    // Initialises every registered factor (ascending id) for a new run.
    void initialize();
    bool is_initialized() const { return initialized; }

    // Passes over the factors in ascending id, each sending to each of its
    // neighbours (in connection order) the messages that are ready, until a
    // pass sends nothing. Does nothing before the first initialize.
    void calibrate(BPMode mode);

private:
    std::map<int, BPFactor<T>*> factors; // not owned
    bool initialized = false;
};

extern template class BPFactorGraph<float>;
extern template class BPFactorGraph<ProbabilityLogStored32>;

} // namespace BeliefPropagation
