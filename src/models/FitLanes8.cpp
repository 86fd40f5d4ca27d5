// The eight-lane fit, compiled for AVX (the build gives this file alone
// -mavx on x86). Only code of this file runs here: it includes no header
// with inline functions of its own, whose AVX copies the linker could take
// for the baseline ones, and it runs only after eightFitLanes() has asked
// the processor.

#include "models/FitLanes8.h"

#if defined(__AVX__)
#include <immintrin.h>

namespace {

// Eight floats; each operation is the IEEE one of the scalar code, lane by
// lane, and there is no fused multiply-add (AVX alone has none).
struct Float8 {
    static constexpr unsigned lanes = 8;
    __m256 v;
    static Float8 load(const float* p) { return {_mm256_loadu_ps(p)}; }
    static Float8 splat(float x) { return {_mm256_set1_ps(x)}; }
    void store(float* p) const { _mm256_storeu_ps(p, v); }
    friend Float8 operator+(Float8 a, Float8 b) { return {_mm256_add_ps(a.v, b.v)}; }
    friend Float8 operator-(Float8 a, Float8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
    friend Float8 operator*(Float8 a, Float8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
    friend Float8 operator/(Float8 a, Float8 b) { return {_mm256_div_ps(a.v, b.v)}; }
    // a < b ? a : b and a > b ? a : b, b where either is NaN, as Float4's.
    friend Float8 min(Float8 a, Float8 b) { return {_mm256_min_ps(a.v, b.v)}; }
    friend Float8 max(Float8 a, Float8 b) { return {_mm256_max_ps(a.v, b.v)}; }
    void store_truncated(int32_t* p) const {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_cvttps_epi32(v));
    }
    static Float8 gather(const float* row, const int32_t* index) {
        return {_mm256_setr_ps(row[index[0]], row[index[1]], row[index[2]], row[index[3]], row[index[4]],
                               row[index[5]], row[index[6]], row[index[7]])};
    }
};

} // namespace

void fitAndScoreEight(const FitLaneInputs& in, const float* windows, float* work, float* a, float* b,
                      float* scores) {
    float* B0 = work;
    float* r = work + 8 * std::size_t(in.n);
    residual_lanes<Float8>(in, windows, r);
    weighted_columns<Float8>(in.weights, in.n, windows, B0);
    solve_lanes<Float8>(in, windows, B0, r, a, b);
    score_lanes<Float8>(in, windows, a, b, scores);
}

#else

// Built without AVX: eightFitLanes() is false, and this is never called.
void fitAndScoreEight(const FitLaneInputs&, const float*, float*, float*, float*, float*) {}

#endif
