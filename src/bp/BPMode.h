#pragma once

#include <cstdint>

namespace BeliefPropagation {

// How messages eliminate the variables the receiver does not share.
enum BPMode : int32_t {
    BP_SUM_PRODUCT = 0, // summed out: beliefs are marginals
    BP_MAX_PRODUCT = 1, // maximised out: beliefs are max-marginals
};

} // namespace BeliefPropagation
