#include "bp/BPFactorGraph.h"

namespace BeliefPropagation {

template <typename T>
void BPFactorGraph<T>::add_factor(BPFactor<T>* factor) {
    if (factor) factors[factor->get_id()] = factor;
}

template <typename T>
BPFactor<T>* BPFactorGraph<T>::get_factor(int id) const {
    auto found = factors.find(id);
    return found == factors.end() ? nullptr : found->second;
}

template <typename T>
void BPFactorGraph<T>::connect_factors(int id1, int id2) {
    BPFactor<T>* f1 = get_factor(id1);
    BPFactor<T>* f2 = get_factor(id2);
    if (!f1 || !f2) return;
    f1->add_neighbor(*f2);
    f2->add_neighbor(*f1);
}

template <typename T>
void BPFactorGraph<T>::initialize() {
    for (auto& [id, factor] : factors) factor->initialize();
    initialized = true;
}

// Every message that is sent sets its edge's sent flag, which only the next
// initialize clears, so the passes end after at most one message per
// directed edge.
template <typename T>
void BPFactorGraph<T>::calibrate(BPMode mode) {
    if (!initialized) return;
    bool sent_any = true;
    while (sent_any) {
        sent_any = false;
        for (auto& [id, from] : factors) {
            for (int neighbor : from->get_neighbors()) {
                BPFactor<T>* to = get_factor(neighbor);
                if (!to || !from->is_message_ready(*to)) continue;
                to->recieve_message_from(*from, from->compute_message_to(*to, mode));
                sent_any = true;
            }
        }
    }
}

template class BPFactorGraph<float>;
template class BPFactorGraph<ProbabilityLogStored32>;

} // namespace BeliefPropagation
