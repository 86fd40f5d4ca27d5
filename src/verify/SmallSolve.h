#pragma once
// Solves a small dense linear system in place.

#include <cmath>
#include <cstddef>
#include <utility>

namespace vexo::verify {

// Solves a x = b for n unknowns (a row-major n x n, destroyed; b takes x) by
// Gaussian elimination with partial pivoting. False when a pivot is below
// `tiny` times the largest entry of its column (singular to working
// precision), or a value is not finite.
template <std::size_t N>
bool solveInPlace(double (&a)[N][N], double (&b)[N], double tiny = 1e-12) {
    for (std::size_t col = 0; col < N; ++col) {
        std::size_t pivot = col;
        double largest = 0.0;
        for (std::size_t r = col; r < N; ++r)
            if (std::fabs(a[r][col]) > largest) largest = std::fabs(a[r][col]), pivot = r;
        double scale = 0.0;
        for (std::size_t r = 0; r < N; ++r) scale = std::fmax(scale, std::fabs(a[r][col]));
        if (!(largest > tiny * scale) || !std::isfinite(largest)) return false;
        if (pivot != col) {
            for (std::size_t c = 0; c < N; ++c) std::swap(a[pivot][c], a[col][c]);
            std::swap(b[pivot], b[col]);
        }
        for (std::size_t r = col + 1; r < N; ++r) {
            const double f = a[r][col] / a[col][col];
            for (std::size_t c = col; c < N; ++c) a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    for (std::size_t k = N; k-- > 0;) {
        double s = b[k];
        for (std::size_t c = k + 1; c < N; ++c) s -= a[k][c] * b[c];
        b[k] = s / a[k][k];
        if (!std::isfinite(b[k])) return false;
    }
    return true;
}

} // namespace vexo::verify
