#pragma once
// The template fit and its likelihood for several windows of one template at
// once, one window a lane of the vector type V: Float4, or Float8 on x86
// processors with AVX. Window q's sample i is at windows[L i + q] for L
// lanes. Each lane gives the floats that AffineFitSolver::solve(false) and
// the template's likelihood give for its window alone: every sum keeps its
// terms and their order, and a lane holds one IEEE operation of the scalar
// code at a time.
//
// The functions have internal linkage, so that the file compiled for AVX and
// the ones compiled for the baseline each keep their own code.

#include <cstddef>
#include <cstdint>
#include <utility>

// What a fit and its likelihood read of one template of n samples.
struct FitLaneInputs {
    unsigned n = 0;
    const float* target = nullptr;          // the template mean, n floats
    const float* weights = nullptr;         // the precision, n x n
    const float* column_sums = nullptr;     // its column sums, n floats
    const float* prior_mean = nullptr;      // 2 floats
    const float* prior_precision = nullptr; // 2 x 2
    // The distributions' bins in one table; per sample its distribution's
    // min, inverse bin width, last bin index (as a float) and first bin.
    const float* bins = nullptr;
    const float* bin_min = nullptr;
    const float* bin_scale = nullptr;
    const float* bin_last = nullptr;
    const int32_t* bin_offset = nullptr;
};

namespace {

// f(std::index_sequence<0 .. count-1>()) for a count known only at run time,
// from N up to Max (a larger count is taken as Max): the loops over blocks
// of a row are spelled out as packs, which keeps their sums in registers.
template <std::size_t N, std::size_t Max, typename F>
void with_index_sequence(unsigned count, F&& f) {
    if constexpr (N < Max) {
        if (count != N) return with_index_sequence<N + 1, Max>(count, std::forward<F>(f));
    }
    f(std::make_index_sequence<N>());
}

// The residual at the prior mean, r[i] = m[i] − (s[i] θ0[0] + 1 × θ0[1]),
// as solve computes it with the ones of column 1.
template <typename V>
void residual_lanes(const FitLaneInputs& in, const float* windows, float* r) {
    constexpr unsigned L = V::lanes;
    const V one = V::splat(1.0f);
    const V q0 = V::splat(in.prior_mean[0]), q1 = V::splat(in.prior_mean[1]);
    for (unsigned i = 0; i < in.n; ++i)
        (V::splat(in.target[i]) - (V::load(windows + L * i) * q0 + one * q1)).store(r + L * i);
}

// sums[L j + q] += Σ_i rows[i][j] · s[L i + q] for the columns j of the pack,
// over the rows i below count in ascending order: each weight in every lane
// times the row's samples of the windows.
template <typename V, std::size_t... C>
void add_weighted_columns(std::index_sequence<C...>, const float* rows, std::size_t stride, const float* s,
                          unsigned count, float* sums) {
    constexpr unsigned L = V::lanes;
    V acc[] = {V::load(sums + L * C)...};
    for (unsigned i = 0; i < count; ++i) {
        const float* row = rows + i * stride;
        const V si = V::load(s + L * i);
        ((acc[C] = acc[C] + V::splat(row[C]) * si), ...);
    }
    (acc[C].store(sums + L * C), ...);
}

// The most columns of one pass: their sums take 12 of the 16 registers.
constexpr unsigned maxWeightedColumns = 12;

template <typename V>
void add_weighted_pass(unsigned columns, const float* rows, std::size_t stride, const float* s,
                       unsigned count, float* sums) {
    with_index_sequence<1, maxWeightedColumns>(
        columns, [&](auto pack) { add_weighted_columns<V>(pack, rows, stride, s, count, sums); });
}

// B0 = A0ᵀ W of every window, column j's lanes at sums[L j], each sum from 0
// in ascending i.
template <typename V>
void weighted_columns(const float* weights, unsigned n, const float* s, float* sums) {
    constexpr unsigned L = V::lanes;
    for (unsigned k = 0; k < L * n; ++k) sums[k] = 0.0f;
    for (unsigned j = 0; j < n; j += maxWeightedColumns) {
        const unsigned columns = n - j < maxWeightedColumns ? n - j : maxWeightedColumns;
        add_weighted_pass<V>(columns, weights + j, n, s, n, sums + L * std::size_t(j));
    }
}

// From B0 and the residuals, the normal sums of solve term for term (the
// ones of column 1 kept as factors, M11 the same for every window) and the
// 2 x 2 system by cofactors: each window's gain and offset.
template <typename V>
void solve_lanes(const FitLaneInputs& in, const float* windows, const float* B0, const float* r, float* a,
                 float* b) {
    constexpr unsigned L = V::lanes;
    const float* B1 = in.column_sums;
    const V one = V::splat(1.0f);
    V m00 = V::splat(in.prior_precision[0]), m10 = V::splat(in.prior_precision[2]);
    float m11 = in.prior_precision[3];
    V h0 = V::splat(0.0f), h1 = V::splat(0.0f);
    for (unsigned k = 0; k < in.n; ++k) {
        const V b0 = V::load(B0 + L * k), rk = V::load(r + L * k);
        m00 = m00 + b0 * V::load(windows + L * k);
        m10 = m10 + one * b0;
        m11 += B1[k] * 1.0f;
        h0 = h0 + b0 * rk;
        h1 = h1 + V::splat(B1[k]) * rk;
    }
    const V M11 = V::splat(m11);
    const V D1 = (m00 / m10) * M11 - m10;
    const V D2 = m00 - (m10 / M11) * m10;
    const V D3 = M11 - (m10 / m00) * m10;
    const V da = h0 / D2 - h1 / D1;
    const V db = h1 / D3 - h0 / D1;
    (V::splat(in.prior_mean[0]) + da).store(a);
    (V::splat(in.prior_mean[1]) + db).store(b);
}

// The likelihood of each window mapped by its fit: the mapped value held to
// [0, 255], its bin found as the distribution finds it (a position not above
// 0, NaN too, gives bin 0; one at or past the last bin the last), the bins
// added in sample order.
template <typename V>
void score_lanes(const FitLaneInputs& in, const float* windows, const float* a, const float* b,
                 float* scores) {
    constexpr unsigned L = V::lanes;
    const V gain = V::load(a), offset = V::load(b);
    const V top = V::splat(255.0f), zero = V::splat(0.0f);
    V total = zero;
    for (unsigned i = 0; i < in.n; ++i) {
        const V value = max(zero, min(top, V::load(windows + L * i) * gain + offset));
        const V position = (value - V::splat(in.bin_min[i])) * V::splat(in.bin_scale[i]);
        int32_t bin[L];
        min(max(position, zero), V::splat(in.bin_last[i])).store_truncated(bin);
        total = total + V::gather(in.bins + in.bin_offset[i], bin);
    }
    total.store(scores);
}

} // namespace
