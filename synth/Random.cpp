/*
 * Expands one seed into four state words and steps them with shifts, rotations and xors. The
 * uniform, integer and normal draws all come down to next(), so both the seed and the sequence of
 * earlier calls fix each value.
 */
#include "synth/Random.h"

#include <cmath>

namespace synth {
namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

Random::Random(uint64_t seed) {
    for (auto& s : s_) s = splitmix64(seed);
}

uint64_t Random::next() {
    uint64_t result = rotl(s_[1] * 5, 7) * 9;
    uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double Random::uniform() {
    // Dropping 11 bits leaves 53, which a double holds exactly, so the result tops out at 1 -
    // 2^-53 and cannot round up to 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Random::uniform(double lo, double hi) {
    return hi > lo ? lo + (hi - lo) * uniform() : lo;
}

int Random::below(int n) {
    return n > 0 ? static_cast<int>(uniform() * n) : 0;
}

double Random::gaussian() {
    // Each pair of uniforms yields two normals, so every second call leaves the generator's state
    // words untouched.
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    double u1 = 1.0 - uniform(); // (0, 1]
    double u2 = uniform();
    double r = std::sqrt(-2.0 * std::log(u1));
    double a = 2.0 * 3.14159265358979323846 * u2;
    spare_ = r * std::sin(a);
    hasSpare_ = true;
    return r * std::cos(a);
}

} // namespace synth
