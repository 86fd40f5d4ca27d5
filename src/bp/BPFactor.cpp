/*
 * Gathers a clique's potentials into one table, then combines it with neighbours' messages to
 * produce outgoing messages and the final belief. Potentials and neighbours are added first, and
 * initialize must follow them before any message is computed. Messages travel as pointers into the
 * sender's edge record, while the per-edge flags and n_received decide when a product may be
 * formed.
 */
#include "bp/BPFactor.h"

#include <utility>

namespace BeliefPropagation {

template <typename T>
void BPFactor<T>::add_potential(const BPPotential<T>* potential) {
    potentials.push_back(potential);
    // Only the flag changes here: the clique potential keeps its old product until initialize runs
    // again.
    initialized = false;
}

template <typename T>
void BPFactor<T>::add_neighbor(const BPFactor& other) {
    neighbors.push_back(other.id);
    Edge& edge = edges[other.id];
    edge.received = edge.sent = edge.ready = false;
    edge.incoming = nullptr;
    for (BPVariable* v : variables) {
        if (other.variables.count(v)) edge.separator.insert(v);
    }
    for (BPVariable* v : variables) {
        if (!edge.separator.count(v)) edge.eliminated.insert(v);
    }
    ++n_neighbors;
    initialized = false;
}

template <typename T>
void BPFactor<T>::initialize() {
    // The guard also keeps size() - 1 from wrapping around when there are no potentials.
    if (!potentials.empty()) {
        const size_t count = potentials.size() - 1;
        multiply_chain(
            *potentials.front(), count, [&](size_t i) -> const BPPotential<T>& { return *potentials[i + 1]; },
            clique_potential);
    }
    // The incoming pointers stay set, but no message or belief reads one until its edge has
    // received again in the new run.
    for (auto& [neighbor, edge] : edges) edge.received = edge.sent = edge.ready = false;
    initialized = true;
    belief_valid = false;
    n_received = 0;
}

// target = first * operand(0) * operand(1) * ..., the partial products
// alternating between target and the scratch table so that the last lands
// in target; both keep their storage from one run to the next.
template <typename T>
template <typename Operand>
void BPFactor<T>::multiply_chain(const BPPotential<T>& first, size_t count, Operand operand,
                                 BPPotential<T>& target) {
    if (count == 0) {
        target = first;
        return;
    }
    // Parity picks the first table: with count 3 the products land in target, scratch, target;
    // with count 2, in scratch, then target.
    BPPotential<T>* out = count % 2 == 1 ? &target : &scratch;
    BPPotential<T>* other = out == &target ? &scratch : &target;
    const BPPotential<T>* product = &first;
    for (size_t i = 0; i < count; ++i) {
        product->multiply_into(operand(i), *out);
        product = out;
        std::swap(out, other);
    }
}

// The clique potential times each incoming message but the skipped one, in
// ascending neighbour id.
template <typename T>
void BPFactor<T>::multiply_messages(BPPotential<T>& target, const Edge* skipped) {
    incoming_order.clear();
    // A null skipped matches no edge, so the belief takes in every message.
    for (const auto& [neighbor, edge] : edges)
        if (&edge != skipped && edge.incoming) incoming_order.push_back(edge.incoming);
    multiply_chain(
        clique_potential, incoming_order.size(),
        [&](size_t i) -> const BPPotential<T>& { return *incoming_order[i]; }, target);
}

template <typename T>
bool BPFactor<T>::is_message_ready(const BPFactor& to) {
    auto target = edges.find(to.id);
    if (target == edges.end()) return false;
    bool ready = true;
    for (const auto& [neighbor, edge] : edges) {
        // With neighbours 2, 5 and 7, the message to 5 needs those of 2 and 7 but not 5's own, so
        // a factor with one neighbour can send at once.
        if (neighbor == to.id ? edge.sent : !edge.received) {
            ready = false;
            break;
        }
    }
    target->second.ready = ready;
    return ready;
}

template <typename T>
const BPPotential<T>* BPFactor<T>::compute_message_to(const BPFactor& to, BPMode mode) {
    auto target = edges.find(to.id);
    if (target == edges.end()) return nullptr;
    Edge& out = target->second;
    if (!out.ready && !is_message_ready(to)) return nullptr;
    // Leaving out the recipient's own message keeps its evidence from being counted twice.
    multiply_messages(out.outgoing, &out);
    if (mode == BP_SUM_PRODUCT)
        out.outgoing.sum_out(out.eliminated);
    else
        out.outgoing.max_out(out.eliminated);
    out.sent = true;
    return &out.outgoing;
}

template <typename T>
void BPFactor<T>::recieve_message_from(const BPFactor& from, const BPPotential<T>* message) {
    if (!message) return;
    auto source = edges.find(from.id);
    if (source == edges.end()) return;
    Edge& edge = source->second;
    edge.incoming = message;
    // A repeated message replaces the pointer but is counted once, so n_received stays comparable
    // with n_neighbors.
    if (!edge.received) {
        edge.received = true;
        ++n_received;
    }
}

template <typename T>
BPPotential<T>* BPFactor<T>::get_belief() {
    if (n_neighbors != n_received) {
        belief = BPPotential<T>();
        return &belief;
    }
    if (!belief_valid) {
        multiply_messages(belief, nullptr);
        belief_valid = true;
    }
    return &belief;
}

// The member definitions are visible only here, so these two instantiations supply the code that
// the header's extern declarations promise.
template class BPFactor<float>;
template class BPFactor<ProbabilityLogStored32>;

} // namespace BeliefPropagation
