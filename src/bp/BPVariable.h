#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace BeliefPropagation {

// A discrete random variable. The owner keeps its variables in a container
// that does not move them and hands out pointers; potentials and factors
// refer to variables and never own them.
struct BPVariable {
    int id = 0;                // identity and sort key
    std::string name;          // label for diagnostics
    std::vector<float> values; // the value each state stands for; its length is the cardinality

    BPVariable() = default;
    BPVariable(int id, std::string name, std::vector<float> values)
        : id(id), name(std::move(name)), values(std::move(values)) {}

    int get_cardinality() const { return static_cast<int>(values.size()); }

    // Orders variables by id. Two distinct variables with the same id are the
    // same key, so every set and map of variables is a set of ids.
    struct PtrLessThan {
        bool operator()(const BPVariable* a, const BPVariable* b) const { return a->id < b->id; }
    };
};

// A scope: variables in ascending id.
using BPVariableSet = std::set<BPVariable*, BPVariable::PtrLessThan>;

// Observed variables with the state each was observed in.
using BPVariableStates = std::map<BPVariable*, int, BPVariable::PtrLessThan>;

} // namespace BeliefPropagation
