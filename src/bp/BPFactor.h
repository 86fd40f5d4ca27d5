#pragma once

#include "bp/BPMode.h"
#include "bp/BPPotential.h"
#include "bp/BPVariable.h"

#include <map>
#include <string>
#include <vector>

namespace BeliefPropagation {

// A clique of a clique tree: the product of its potentials over its own
// variables, and one edge record per neighbour holding the messages that go
// each way. The belief after calibration is the clique potential times every
// incoming message; it is not normalised.
//
// Neighbours point into each other's edge records, so a factor must stay at
// its address once connected. The potentials are not owned and must outlive
// the factor.
template <typename T>
class BPFactor {
public:
    struct Edge {
        const BPPotential<T>* incoming = nullptr; // last message from the neighbour, in its own edge record
        BPPotential<T> outgoing;                  // the message computed for the neighbour
        BPVariableSet separator;                  // variables shared with the neighbour
        BPVariableSet eliminated;                 // own variables not in separator
        bool received = false;                    // a message arrived in this calibration
        bool sent = false;                        // the message was computed in this calibration
        bool ready = false;                       // result of the last readiness test
    };

    BPFactor(int id, const std::string& name, const BPVariableSet& variables)
        : id(id), name(name), variables(variables) {}

    void add_potential(const BPPotential<T>* potential);
    void add_neighbor(const BPFactor& other);

    // Starts an inference run: multiplies the potentials' current values into
    // the clique potential and forgets which messages went where.
    void initialize();

    // True when every other neighbour's message has arrived and the message
    // to `to` has not been sent yet. The answer is remembered for `to`; a
    // factor that is not a neighbour is never ready.
    bool is_message_ready(const BPFactor& to);

    // The message to `to`: the clique potential times every other incoming
    // message, with the variables `to` does not share summed (BP_SUM_PRODUCT)
    // or maximised (BP_MAX_PRODUCT) out. Null when not ready. The message
    // lives in this factor's edge record until it is computed again.
    const BPPotential<T>* compute_message_to(const BPFactor& to, BPMode mode);

    // Keeps a pointer to the message from a neighbour; a null message, or
    // one from a factor that is not a neighbour, is ignored.
    void recieve_message_from(const BPFactor& from, const BPPotential<T>* message);

    // The belief once every neighbour's message has arrived (computed on the
    // first call and kept until the next initialize); a scalar unit before.
    BPPotential<T>* get_belief();

    bool is_calibrated() const { return n_received == n_neighbors; }
    bool is_initialized() const { return initialized; }

    int get_id() const { return id; }
    const std::string& get_name() const { return name; }
    const BPVariableSet& get_variables() const { return variables; }
    const std::vector<const BPPotential<T>*>& get_potentials() const { return potentials; }
    const std::vector<int>& get_neighbors() const { return neighbors; }

private:
    // target = the clique potential times the incoming message of every edge
    // but `skipped`, in ascending neighbour id.
    void multiply_messages(BPPotential<T>& target, const Edge* skipped);
    template <typename Operand>
    void multiply_chain(const BPPotential<T>& first, size_t count, Operand operand, BPPotential<T>& target);

    int id;
    std::string name;
    BPVariableSet variables;
    std::vector<const BPPotential<T>*> potentials; // multiplied in insertion order; not owned
    BPPotential<T> belief;
    BPPotential<T> clique_potential;
    BPPotential<T> scratch;                            // partial products
    std::vector<const BPPotential<T>*> incoming_order; // the messages of one product, kept for its storage
    std::map<int, Edge> edges;                         // by neighbour id
    std::vector<int> neighbors;                        // in the order they were connected
    int n_neighbors = 0;
    int n_received = 0;
    bool initialized = false;
    bool belief_valid = false;
};

extern template class BPFactor<float>;
extern template class BPFactor<ProbabilityLogStored32>;

} // namespace BeliefPropagation
