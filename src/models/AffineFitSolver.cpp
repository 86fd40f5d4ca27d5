#include "models/AffineFitSolver.h"

#include "image/Float4.h"
#include "models/FitLanes.h"
#include "models/FitLanes8.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

AffineFitSolver::AffineFitSolver(unsigned n)
    : design(2 * std::size_t(n), 0.0f), N(n), work(2 * std::size_t(n), 0.0f), residual(n, 0.0f),
      work_lanes(16 * std::size_t(n), 0.0f) {}

namespace {

// The most four-float blocks of sums one pass keeps in registers: 8 of the 16
// vector registers of SSE2 (32 of NEON) hold them, one more the tail's, the
// others the row's loads.
constexpr unsigned maxBlocks = 8;

// sums[4b .. 4b+3] += Σ_i rows[i][4b .. 4b+3] · s[i] for the blocks b of
// four entries, and the same for the Tail (below 4) entries after the last
// block, over the rows i below count, added in ascending i. The blocks are
// spelled out (a pack, not a loop) so that the sums stay in registers for
// the whole pass; the tail's sums run beside them instead of after them.
template <unsigned Tail, std::size_t... B>
void add_scaled_blocks(std::index_sequence<B...>, const float* rows, std::size_t stride, const float* s,
                       unsigned count, float* sums) {
    constexpr unsigned tailStart = 4 * sizeof...(B);
    std::array<Float4, sizeof...(B)> acc{{Float4::load(sums + 4 * B)...}};
    Float4 tail = Float4::load_first(sums + tailStart, Tail);
    for (unsigned i = 0; i < count; ++i) {
        const float* row = rows + i * stride;
        const Float4 si = Float4::splat(s[i]);
        ((acc[B] = acc[B] + Float4::load(row + 4 * B) * si), ...);
        if (Tail > 0) tail = tail + Float4::load_first(row + tailStart, Tail) * si;
    }
    (acc[B].store(sums + 4 * B), ...);
    (void)acc; // no blocks when fewer than four entries are left
    tail.store_first(sums + tailStart, Tail);
}

// One pass over the rows for the first blocks × 4 + tail entries of sums,
// blocks at most maxBlocks and tail below 4.
void add_scaled_pass(unsigned blocks, unsigned tail, const float* rows, std::size_t stride, const float* s,
                     unsigned count, float* sums) {
    with_index_sequence<0, maxBlocks>(blocks, [&](auto pack) {
        with_index_sequence<0, 3>(tail, [&](auto tails) {
            add_scaled_blocks<unsigned(decltype(tails)::size())>(pack, rows, stride, s, count, sums);
        });
    });
}

// sums[j] += Σ_i rows[i][j] · s[i] for the rows i below count (each of n
// entries, `stride` apart), added in ascending i. Every entry is its own sum,
// so taking the entries four at a time, in passes of up to maxBlocks blocks
// (the last pass with the entries left over), gives the same floats as one
// entry and one row at a time.
void add_scaled_rows(const float* rows, std::size_t stride, const float* s, unsigned count, float* sums,
                     unsigned n) {
    for (unsigned j = 0; j < n;) {
        const unsigned blocks = std::min((n - j) / 4, maxBlocks);
        const unsigned tail = n - j - 4 * blocks < 4 ? n - j - 4 * blocks : 0;
        add_scaled_pass(blocks, tail, rows + j, stride, s, count, sums + j);
        j += 4 * blocks + tail;
    }
}

// The most blocks of four columns one pass of the four-window product keeps
// in registers: their sums for four windows take 12 of the 16 vector
// registers of SSE2.
constexpr unsigned maxBlocksFour = 3;

// For the blocks B of four columns and the four windows q (window q's
// sample i at s[4i + q]): the sum over the rows i below count, ascending, of
// rows[i][4B + c] · s[4i + q], each window's sums taken four columns a lane
// as add_scaled_rows takes them, and a row's weights loaded once for the
// four. The sums are then turned to one window a lane: column j's at
// sums[4j .. 4j + 3].
template <std::size_t... B>
void add_scaled_blocks_four(std::index_sequence<B...>, const float* rows, std::size_t stride, const float* s,
                            unsigned count, float* sums) {
    std::array<Float4, sizeof...(B)> a0{}, a1{}, a2{}, a3{};
    for (unsigned i = 0; i < count; ++i) {
        const float* row = rows + i * stride;
        const Float4 si = Float4::load(s + 4 * i);
        const Float4 s0 = si.broadcast<0>(), s1 = si.broadcast<1>(), s2 = si.broadcast<2>(),
                     s3 = si.broadcast<3>();
        ((a0[B] = a0[B] + Float4::load(row + 4 * B) * s0, a1[B] = a1[B] + Float4::load(row + 4 * B) * s1,
          a2[B] = a2[B] + Float4::load(row + 4 * B) * s2, a3[B] = a3[B] + Float4::load(row + 4 * B) * s3),
         ...);
    }
    ((Float4::transpose(a0[B], a1[B], a2[B], a3[B]), a0[B].store(sums + 16 * B),
      a1[B].store(sums + 16 * B + 4), a2[B].store(sums + 16 * B + 8), a3[B].store(sums + 16 * B + 12)),
     ...);
}

// B0 of the four windows, column j's four sums at sums[4j .. 4j + 3], for a
// W of n x n. The columns after the last block of four are summed one
// window a lane throughout, as the eight-lane fit sums every column.
void scaled_rows_four(const float* weights, unsigned n, const float* s, float* sums) {
    unsigned j = 0;
    while (n - j >= 4) {
        const unsigned blocks = std::min((n - j) / 4, maxBlocksFour);
        with_index_sequence<1, maxBlocksFour>(blocks, [&](auto pack) {
            add_scaled_blocks_four(pack, weights + j, n, s, n, sums + 4 * std::size_t(j));
        });
        j += 4 * blocks;
    }
    if (j == n) return;
    float* tail = sums + 4 * std::size_t(j);
    std::fill(tail, tail + 4 * std::size_t(n - j), 0.0f);
    add_weighted_pass<Float4>(n - j, weights + j, n, s, n, tail);
}

} // namespace

bool eightFitLanes() {
#if defined(VEXO_AVX_LANES)
    static const bool avx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
#else
    return false;
#endif
}

FitLaneInputs AffineFitSolver::lane_inputs() const {
    FitLaneInputs in;
    in.n = N;
    in.target = target;
    in.weights = weights;
    in.column_sums = weight_column_sums;
    in.prior_mean = prior_mean;
    in.prior_precision = prior_precision;
    return in;
}

void AffineFitSolver::solve_four(const float* windows, float* a4, float* b4) {
    if (!target || !weights || !prior_mean || !prior_precision || !weight_column_sums ||
        work_lanes.size() < 8 * std::size_t(N)) {
        for (int q = 0; q < 4; ++q) a4[q] = b4[q] = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    const FitLaneInputs in = lane_inputs();
    float* B0 = work_lanes.data();
    float* r = work_lanes.data() + 4 * std::size_t(N);
    residual_lanes<Float4>(in, windows, r);
    scaled_rows_four(weights, N, windows, B0);
    solve_lanes<Float4>(in, windows, B0, r, a4, b4);
}

void AffineFitSolver::solve(bool want_cost) {
    if (!target || !weights || !prior_mean || !prior_precision) {
        a = b = cost = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    const float* A0 = design.data();
    const float* A1 = design.data() + N;
    float* B0 = work.data();
    const float* B1 = work.data() + N;
    float* r = residual.data();

    // Residual at the prior mean, four entries at a time.
    const float p0 = prior_mean[0], p1 = prior_mean[1];
    const Float4 q0 = Float4::splat(p0), q1 = Float4::splat(p1);
    unsigned i = 0;
    for (; i + 4 <= N; i += 4)
        (Float4::load(target + i) - (Float4::load(A0 + i) * q0 + Float4::load(A1 + i) * q1)).store(r + i);
    for (; i < N; ++i) r[i] = target[i] - (A0[i] * p0 + A1[i] * p1);

    // B = Aᵀ W. Each B0[j] and B1[j] sums over i in ascending order from 0;
    // walking W row by row keeps that order and reads memory in sequence.
    if (weight_column_sums) {
        B1 = weight_column_sums;
        for (unsigned j = 0; j < N; ++j) B0[j] = 0.0f;
        add_scaled_rows(weights, N, A0, N, B0, N);
    } else {
        float* sums = work.data() + N;
        for (unsigned j = 0; j < N; ++j) B0[j] = sums[j] = 0.0f;
        for (unsigned i = 0; i < N; ++i) {
            const float* row = weights + std::size_t(i) * N;
            const float s = A0[i];
            const float one = A1[i];
            for (unsigned j = 0; j < N; ++j) {
                B0[j] += row[j] * s;
                sums[j] += row[j] * one;
            }
        }
    }

    // Sums in locals, which the compiler keeps in registers (the members
    // could alias the arrays).
    float m00 = prior_precision[0], m10 = prior_precision[2], m11 = prior_precision[3];
    float h0 = 0.0f, h1 = 0.0f;
    for (unsigned k = 0; k < N; ++k) {
        m00 += B0[k] * A0[k];
        m10 += A1[k] * B0[k];
        m11 += B1[k] * A1[k];
        h0 += B0[k] * r[k];
        h1 += B1[k] * r[k];
    }
    M00 = m00;
    M10 = m10;
    M11 = m11;
    g0 = h0;
    g1 = h1;

    // The symmetric 2 x 2 system solved by cofactors; with M10 = 0 the
    // infinite D1 makes the cross terms vanish.
    const float D1 = (M00 / M10) * M11 - M10;
    const float D2 = M00 - (M10 / M11) * M10;
    const float D3 = M11 - (M10 / M00) * M10;
    const float da = g0 / D2 - g1 / D1;
    const float db = g1 / D3 - g0 / D1;
    a = prior_mean[0] + da;
    b = prior_mean[1] + db;

    cost = want_cost ? std::sqrt(weighted_misfit()) : -1.0f;
}

void AffineFitSolver::column_sums(const float* weights, unsigned n, float* sums) {
    for (unsigned j = 0; j < n; ++j) sums[j] = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        const float* row = weights + std::size_t(i) * n;
        for (unsigned j = 0; j < n; ++j) sums[j] += row[j] * 1.0f;
    }
}

// eᵀ W e for the misfit e = a·s + b − m, from the diagonal and the lower
// triangle of W. The residual array, no longer needed, holds e.
float AffineFitSolver::weighted_misfit() {
    const float* A0 = design.data();
    float* e = residual.data();
    for (unsigned i = 0; i < N; ++i) e[i] = a * A0[i] + b - target[i];

    float diagonal = 0.0f;
    for (unsigned i = 0; i < N; ++i) diagonal += weights[std::size_t(i) * N + i] * e[i] * e[i];
    // The pairs i < j in the order i outer, j inner: W[j][i] steps down a
    // column, which keeps the sum's rounding the same as the stated formula.
    float offDiagonal = 0.0f;
    for (unsigned i = 0; i + 1 < N; ++i)
        for (unsigned j = i + 1; j < N; ++j)
            offDiagonal += 2.0f * e[i] * weights[std::size_t(j) * N + i] * e[j];
    return diagonal + offDiagonal;
}
