#pragma once
// Small deterministic random source (xoshiro256** seeded by splitmix64), so
// that a seed gives the same frames with every standard library.

#include <cstdint>

namespace synth {

class Random {
public:
    explicit Random(uint64_t seed);

    uint64_t next();
    // Uniform in [0, 1).
    double uniform();
    // Uniform in [lo, hi); lo when hi <= lo.
    double uniform(double lo, double hi);
    // Uniform integer in [0, n); 0 when n <= 0.
    int below(int n);
    // Standard normal (Box-Muller).
    double gaussian();

private:
    uint64_t s_[4];
    double spare_ = 0.0;
    bool hasSpare_ = false;
};

} // namespace synth
