#include "models/AffineFitSolver.h"

#include <cmath>
#include <cstddef>
#include <limits>

AffineFitSolver::AffineFitSolver(unsigned n)
    : design(2 * std::size_t(n), 0.0f), N(n), work(2 * std::size_t(n), 0.0f), residual(n, 0.0f) {}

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

    // Residual at the prior mean.
    for (unsigned i = 0; i < N; ++i) r[i] = target[i] - (A0[i] * prior_mean[0] + A1[i] * prior_mean[1]);

    // B = Aᵀ W. Each B0[j] and B1[j] sums over i in ascending order from 0;
    // walking W row by row keeps that order and reads memory in sequence.
    if (weight_column_sums) {
        B1 = weight_column_sums;
        for (unsigned j = 0; j < N; ++j) B0[j] = 0.0f;
        for (unsigned i = 0; i < N; ++i) {
            const float* row = weights + std::size_t(i) * N;
            const float s = A0[i];
            for (unsigned j = 0; j < N; ++j) B0[j] += row[j] * s;
        }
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

    M00 = prior_precision[0];
    M10 = prior_precision[2];
    M11 = prior_precision[3];
    g0 = 0.0f;
    g1 = 0.0f;
    for (unsigned k = 0; k < N; ++k) {
        M00 += B0[k] * A0[k];
        M10 += A1[k] * B0[k];
        M11 += B1[k] * A1[k];
        g0 += B0[k] * r[k];
        g1 += B1[k] * r[k];
    }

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
        for (unsigned j = i + 1; j < N; ++j) offDiagonal += 2.0f * e[i] * weights[std::size_t(j) * N + i] * e[j];
    return diagonal + offDiagonal;
}
