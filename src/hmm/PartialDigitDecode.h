#pragma once

#include "bp/BPPotential.h"
#include "bp/ProbabilityLogStored32.h"

#include <cstdint>
#include <vector>

// The observation of one symbol position: the best few candidate symbols with
// their fit statistics, and pointers to the position's potentials in the
// decoder's belief network (owned by the decoder, never followed here).
struct PartialDigitDecode {
    using Potential = BeliefPropagation::BPPotential<BeliefPropagation::ProbabilityLogStored32>;

    std::vector<int32_t> symbols;              // codes of the kept candidates, best first; -1 before a decode
    Potential* position_potential = nullptr;   // over (symbol rank, shift)
    Potential* transition_potential = nullptr; // over (this symbol rank, next symbol rank); may be null
    Potential* fit_potential_a = nullptr;      // over (symbol rank, shift); null unless fit potentials are on
    Potential* fit_potential_b = nullptr;
    // Fit statistics of each kept candidate (averaged over its shifts, or at
    // its best shift).
    std::vector<float> gains;
    std::vector<float> offsets;
    std::vector<float> left_levels;  // signal just inside the symbol's left edge
    std::vector<float> right_levels; // and its right edge
    std::vector<float> left_mapped;  // those levels mapped by the fit
    std::vector<float> right_mapped;
    // Log-score lead of the best candidate over the first one not kept.
    float margin = 0.0f;
    // Marginal of the kept candidate rank after calibration, as log values.
    Potential belief;
};
