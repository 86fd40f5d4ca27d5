// The chain-shaped belief network of a decoder: per position a symbol
// variable (rank of a kept candidate) and a shift variable, and one factor
// tying them to the next position's shift and, with transitions, its symbol.
#include "hmm/HMMBarcodeDecoder.h"

#include <cmath>
#include <string>

using BeliefPropagation::BPVariable;
using BeliefPropagation::BPVariableSet;

// Creates a potential over v1 and v2, records its place in index and hands its address to the
// factor. The factor of this position must already exist, and potentials must have spare capacity,
// or the addresses given out earlier would dangle.
void HMMBarcodeDecoder::add_potential(size_t position, std::vector<int32_t>& index, BPVariable* v1,
                                      BPVariable* v2) {
    potentials.emplace_back();
    index.push_back(int32_t(potentials.size() - 1));
    Potential& p = potentials.back();
    p.add_variable(v1);
    p.add_variable(v2);
    p.set_index_cache(&index_cache);
    p.initialize(true);
    factors[position].add_potential(&p);
}

// Has to run before fill_bp_potentials and init_partial_decodes, which look up potentials through
// the indices built here. Those indices and the graph are appended to without being cleared, so it
// expects a fresh decoder.
void HMMBarcodeDecoder::init_bp() {
    const size_t n = format.size();
    const int K = shift_steps();
    shift_var_index.assign(n + 1, -1);
    symbol_var_index.assign(n, -1);

    std::vector<float> shifts;
    // With K = 2 and a step of 0.25 the shifts are -0.5, -0.25, 0, 0.25 and 0.5.
    for (int s = -K; s <= K; ++s) shifts.push_back(float(s) * params->shift_step);

    // Potentials and factors are referred to by pointer: reserve first so that
    // adding never moves them.
    variables.clear();
    // Scopes and potentials hold pointers to the variables too, so these must not move either.
    variables.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        std::vector<float> ranks;
        for (size_t r = 0; r < kept_count(i); ++r) ranks.push_back(float(r));
        // Symbol variables get even ids and shift variables odd ones: position 3 has 6 and 7.
        variables.emplace_back(int(2 * i), format.names[i], std::move(ranks));
        symbol_var_index[i] = int32_t(variables.size() - 1);
        variables.emplace_back(int(2 * i + 1), "x" + std::to_string(i), shifts);
        shift_var_index[i] = int32_t(variables.size() - 1);
    }

    potentials.clear();
    factors.clear();
    // At most five potentials per position, less the two transitions that the last position lacks:
    // 13 for three positions.
    potentials.reserve(5 * n - 2);
    factors.reserve(n);
    const bool transitions = params->use_symbol_transitions;
    for (size_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        BPVariableSet scope{symbol_var(i), shift_var(i)};
        if (!last) {
            // The factor reaches into the next position because its transition potentials do; the
            // variables shared this way are what neighbouring factors exchange messages about.
            scope.insert(shift_var(i + 1));
            if (transitions) scope.insert(symbol_var(i + 1));
        }
        factors.emplace_back(int(i), "factor" + std::to_string(i), scope);

        add_potential(i, observation_index, symbol_var(i), shift_var(i));
        // Added in order of position, so entry i of a transition index belongs to position i and
        // the last position has no entry.
        if (transitions && !last) add_potential(i, symbol_transition_index, symbol_var(i), symbol_var(i + 1));
        if (params->use_fit_potentials) {
            add_potential(i, fit_a_index, symbol_var(i), shift_var(i));
            add_potential(i, fit_b_index, symbol_var(i), shift_var(i));
        }
        if (!last) add_potential(i, shift_transition_index, shift_var(i), shift_var(i + 1));
        graph.add_factor(&factors.back());
    }
    // Linking only neighbours keeps the graph free of loops, which is what makes belief
    // propagation exact.
    for (size_t i = 0; i + 1 < n; ++i) graph.connect_factors(int(i), int(i + 1));

    symbol_only.clear();
    all_but_symbol.clear();
    for (size_t i = 0; i < n; ++i) {
        symbol_only.push_back(BPVariableSet{symbol_var(i)});
        BPVariableSet others = factors[i].get_variables();
        others.erase(symbol_var(i));
        all_but_symbol.push_back(std::move(others));
    }
}

// The shift of the next position given this one's: a normal density of the
// change, narrower between two digits than next to a guard.
void HMMBarcodeDecoder::fill_bp_potentials() {
    const int K = shift_steps();
    const float step = params->shift_step;
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        Potential& P = potentials[size_t(shift_transition_index[i])];
        const bool guard = !format.is_digit[i] || !format.is_digit[i + 1];
        const float sigma = guard ? params->guard_shift_sigma : params->digit_shift_sigma;
        const float logSigma = std::log(sigma);
        const std::vector<int>& strides = P.get_strides();
        std::vector<Prob>& data = P.get_data();
        for (int s1 = -K; s1 <= K; ++s1) {
            for (int s2 = -K; s2 <= K; ++s2) {
                const float d = (float(s2) * step - float(s1) * step) / sigma;
                // Adding K turns shifts from -K to K into states from 0 to 2K. The values are
                // logs: with a step of 0.25 and a sigma of 0.5, a change of two steps gives d = 1
                // and lies 0.5 below no change.
                data[size_t((s1 + K) * strides[0] + (s2 + K) * strides[1])] =
                    Prob(-0.5f * (d * d + 1.837877f) - logSigma);
            }
        }
        // Normalising over the next shift makes this a conditional distribution, also at the ends
        // of the range, where part of the density is cut off.
        P.normalize(BPVariableSet{shift_var(i + 1)});
    }
}

void HMMBarcodeDecoder::init_partial_decodes() {
    const size_t n = format.size();
    partial_decodes.assign(n, PartialDigitDecode{});
    for (size_t i = 0; i < n; ++i) {
        PartialDigitDecode& pd = partial_decodes[i];
        // Points into the network itself, so potentials must not be resized after this.
        pd.position_potential = &potentials[size_t(observation_index[i])];
        if (params->use_symbol_transitions && i + 1 < n)
            pd.transition_potential = &potentials[size_t(symbol_transition_index[i])];
        if (params->use_fit_potentials) {
            pd.fit_potential_a = &potentials[size_t(fit_a_index[i])];
            pd.fit_potential_b = &potentials[size_t(fit_b_index[i])];
        }
        // The same count as the states of the symbol variable, so a rank indexes both. The -1
        // marks a slot without a symbol, which the extraction skips.
        const size_t kept = kept_count(i);
        pd.symbols.assign(kept, -1);
        for (std::vector<float>* v :
             {&pd.gains, &pd.offsets, &pd.left_levels, &pd.right_levels, &pd.left_mapped, &pd.right_mapped})
            v->assign(kept, 0.0f);
    }
}
