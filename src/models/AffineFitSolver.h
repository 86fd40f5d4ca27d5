#pragma once

#include <vector>

struct FitLaneInputs;

// Workspace and algorithm of the template fit: the maximum a-posteriori gain a
// and offset b of m ≈ a·s + b under a Gaussian misfit with weight matrix W and
// a Gaussian prior (prior mean θ0, prior precision P), in single precision.
//
// One solver serves every template of its length N. The caller fills column 0
// of the design matrix with the sampled signal, points the solver at the
// template's arrays and calls solve(); nothing is kept between calls.
class AffineFitSolver {
public:
    explicit AffineFitSolver(unsigned n);

    // Design matrix: column 0 (the signal) in design[0 .. N-1], column 1 (all
    // ones) in design[N .. 2N-1].
    std::vector<float> design;
    const float* target = nullptr;          // m, N floats
    const float* weights = nullptr;         // W, N x N row-major
    const float* prior_mean = nullptr;      // θ0, 2 floats
    const float* prior_precision = nullptr; // P, 2 x 2 row-major
    // Optional: B1 = 1ᵀ W, the column sums of W each taken over i ascending
    // from 0, for a design matrix whose column 1 is all ones. solve() then
    // uses them in place of computing B1, which gives the same floats since
    // w × 1.0 = w exactly. Null: B1 is computed from the design matrix.
    const float* weight_column_sums = nullptr;
    float a = 0;
    float b = 0;
    float cost = 0;
    unsigned N = 0;

    std::vector<float> work;         // B = Aᵀ W: row B0 in work[0 .. N-1], B1 in work[N .. 2N-1]
    float M00 = 0, M10 = 0, M11 = 0; // normal matrix
    float g0 = 0, g1 = 0;            // right-hand side
    std::vector<float> residual;     // N floats
    // The lanes' work rows: B0 of every window, then their residuals (4N
    // floats each for four windows, 8N for eight).
    std::vector<float> work_lanes;

    // Column sums of a weight matrix, as solve() would compute B1 from it for a
    // column of ones; sums must hold n floats.
    static void column_sums(const float* weights, unsigned n, float* sums);

    float* signal_column() { return design.data(); }
    float* ones_column() { return design.data() + N; }

    // Fills a and b; cost is the square root of the weighted squared misfit
    // when asked for and -1.0 otherwise. Without its four arrays the solver
    // reports NaN.
    void solve(bool want_cost);

    // Four fits at once, for a design matrix whose column 1 is all ones:
    // window q's sample i is at windows[4 i + q], and a[q], b[q] get the
    // floats that solve(false) gives for that window in column 0. The fits
    // share each pass over W and their sums run side by side, one window a
    // lane. Needs the four arrays and weight_column_sums; the members other
    // than the work rows are left as they were.
    void solve_four(const float* windows, float* a, float* b);
    // The solver's arrays, as the lane routines take them.
    FitLaneInputs lane_inputs() const;

private:
    float weighted_misfit();
};
