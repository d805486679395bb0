#include "equil/sle.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "equil/real4.hpp"
#include "state/capacity.hpp"

namespace kalp {

namespace {

using eqs::load4;
using eqs::Real4;
using eqs::splat4;
using eqs::store4;

using Matrix = Real[cap::VARIABLES][cap::GMAT_COLUMNS];
using Int4 = std::int32_t __attribute__((vector_size(4 * sizeof(std::int32_t))));

// The magnitudes of four columns from..from+3 of a row (v), those of columns
// N and beyond as 0.
template <int N> Real4 magnitudes4(Real4 v, int from) {
    const Int4 column = Int4{0, 1, 2, 3} + from;
    const Int4 kept = (column < N) & std::numeric_limits<std::int32_t>::max();
    return std::bit_cast<Real4>(std::bit_cast<Int4>(v) & kept);
}

// The largest magnitude of each column q = k..N-1 of m over the rows k..N-1,
// in most[q - k] (a NaN never counts; 0 when there is nothing else), four
// columns at a time.
template <int N> void column_maxima(const Matrix& m, int k, Real* most) {
#pragma GCC unroll 3
    for (int q = k; q < N; q += 4) {
        Real4 col_most = {};
#pragma GCC unroll 10
        for (int p = k; p < N; ++p) {
            const Real4 a = magnitudes4<N>(load4(m[p] + q), q);
            col_most = a > col_most ? a : col_most;
        }
        store4(most + (q - k), col_most);
    }
}

// The pivot of position k for a system of N equations, from the largest
// magnitude of each column (most[q - k], column_maxima): the row and column
// positions (rpos, cpos) in m of the last element of largest magnitude in rows
// and columns k..N-1, rows outer, columns inner (the element a scan with a
// not-smaller-than test ends on; a NaN never counts), and that magnitude in
// abig; (k, k) and 0 when every element is a NaN. Only the columns that hold
// the largest of all are looked at again, for their last row of it (the later
// row wins, and in the same row the later column).
template <int N>
void pivot_place(const Matrix& m, int k, const Real* most, int& rpos, int& cpos, Real& abig) {
    Real big = 0;
#pragma GCC unroll 10
    for (int q = k; q < N; ++q) big = std::max(big, most[q - k]);
    abig = big;
    rpos = k;
    cpos = k;
    int found_row = -1;
#pragma GCC unroll 10
    for (int q = N - 1; q >= k; --q) {
        if (most[q - k] != big) continue;
        for (int p = N - 1; p > found_row && p >= k; --p)
            if (std::fabs(m[p][q]) == big) {
                rpos = p;
                cpos = q;
                found_row = p;
                break;
            }
    }
}

// The elimination on a copy m of the system whose rows and columns are
// swapped as the pivots are taken: m[p][q] is GMAT(ROW_ORDER(p+1),
// COLUMN_ORDER(q+1)). Every element goes through the same operations in the
// same order as it would in place; at the end GMAT receives the reduced system
// and X the solution. N > 0: a system of N equations (LB = N + 1), whose loops
// then have fixed counts; N = 0: lv equations and the right-hand side in
// column lb.
template <int N> void solve(EquilState& e, int lv_given, int lb_given) {
    const int lv = N > 0 ? N : lv_given;
    const int lb = N > 0 ? N + 1 : lb_given;
    constexpr int W = cap::GMAT_COLUMNS;
    Real* const g = e.GMAT.data(); // GMAT(i, j) at [(i - 1) * W + (j - 1)]
    Matrix m;
    int ro[cap::VARIABLES], co[cap::GMAT_COLUMNS];
    for (int p = 0; p < lv; ++p) {
        ro[p] = p + 1;
        if constexpr (N > 0) {
            // Four columns at a time (those past the right-hand side with
            // them), then room for the last group of four columns of the row
            // operations.
#pragma GCC unroll 3
            for (int q = 0; q < lb; q += 4) store4(m[p] + q, load4(g + p * W + q));
            for (int q = lb; q < lb + 3; ++q) m[p][q] = 0;
        } else {
            for (int q = 0; q < lb; ++q) m[p][q] = g[p * W + q];
        }
    }
    for (int q = 0; q < lb; ++q) co[q] = q + 1;

    Real last_pivot = 0; // magnitude of the pivot of the last position
    // N > 0: the largest magnitude of each column of the rows and columns
    // still to be eliminated, most[q - k] at position k (those of the next
    // position taken as the row operations form them).
    Real most[4 * ((N + 3) / 4) + 4];
    if constexpr (N > 0) column_maxima<N>(m, 0, most);
#pragma GCC unroll 10
    for (int k = 0; k < lv; ++k) {
        // Pivot: the last element of largest magnitude, rows outer, columns
        // inner. Only its magnitude and its place are carried through the
        // search (a NaN is never taken: a >= abig is false), without a branch.
        Real abig = 0;
        int rpos, cpos;
        if constexpr (N > 0) {
            pivot_place<N>(m, k, most, rpos, cpos, abig);
        } else {
            int at = k * cap::GMAT_COLUMNS + k; // place p * GMAT_COLUMNS + q in m
            for (int p = k; p < lv; ++p) {
                for (int q = k; q < lv; ++q) {
                    const Real a = std::fabs(m[p][q]);
                    const bool take = a >= abig;
                    at = take ? p * cap::GMAT_COLUMNS + q : at;
                    abig = a > abig ? a : abig; // a where a >= abig, in value
                }
            }
            rpos = at / cap::GMAT_COLUMNS;
            cpos = at % cap::GMAT_COLUMNS;
        }
        const Real big = m[rpos][cpos];
        if (rpos != k) {
            if constexpr (N > 0) {
                // Four columns at a time, the spare ones after the right-hand
                // side with them.
#pragma GCC unroll 3
                for (int q = 0; q < lb; q += 4) {
                    const Real4 r = load4(m[rpos] + q);
                    store4(m[rpos] + q, load4(m[k] + q));
                    store4(m[k] + q, r);
                }
            } else {
                for (int q = 0; q < lb; ++q) std::swap(m[rpos][q], m[k][q]);
            }
            std::swap(ro[rpos], ro[k]);
        }
        if (cpos != k) {
            for (int p = 0; p < lv; ++p) std::swap(m[p][cpos], m[p][k]);
            std::swap(co[cpos], co[k]);
        }

        Real* const pr = m[k];
        const Real piv = big == 0 ? 1.0f : big;
        last_pivot = abig;
        if constexpr (N > 0) {
            // The row operations four columns at a time: each element goes
            // through the same division, product and difference as alone; the
            // lanes beyond the right-hand side work on the spare columns.
#pragma GCC unroll 3
            for (int q = k; q < lb; q += 4) store4(pr + q, load4(pr + q) / splat4(piv));
            if (k == lv - 1) break;
            Real4 next_most[3] = {}; // four columns at a time from k + 1
#pragma GCC unroll 10
            for (int p = k + 1; p < lv; ++p) {
                Real* const gp = m[p];
                const Real4 f = splat4(gp[k]);
#pragma GCC unroll 3
                for (int q = k + 1; q < lb; q += 4) {
                    const Real4 v = load4(gp + q) - f * load4(pr + q);
                    store4(gp + q, v);
                    if (q < N) {
                        Real4& col_most = next_most[(q - k - 1) / 4];
                        const Real4 a = magnitudes4<N>(v, q);
                        col_most = a > col_most ? a : col_most;
                    }
                }
            }
#pragma GCC unroll 3
            for (int q = k + 1; q < N; q += 4)
                store4(most + (q - k - 1), next_most[(q - k - 1) / 4]);
        } else {
            for (int q = k; q < lb; ++q) pr[q] = pr[q] / piv;
            if (k == lv - 1) break;
            for (int p = k + 1; p < lv; ++p) {
                Real* const gp = m[p];
                const Real f = gp[k];
                for (int q = k + 1; q < lb; ++q) gp[q] = gp[q] - f * pr[q];
            }
        }
    }

    // Back substitution in elimination order (xe[p] the variable of column
    // position p), then X in the columns' own order.
    Real xe[cap::VARIABLES];
#pragma GCC unroll 10
    for (int p = lv - 1; p >= 0; --p) {
        Real sum = 0;
#pragma GCC unroll 10
        for (int q = p + 1; q < lv; ++q) sum += m[p][q] * xe[q];
        xe[p] = m[p][lb - 1] - sum;
    }
    Real* const x = e.X.data(); // X(j) at [j - 1]
    for (int p = 0; p < lv; ++p) x[co[p] - 1] = xe[p];
    // The last pivot (with complete pivoting the least, as a rule) against
    // the largest coefficient of its row as given: round-off where that row
    // depends on the rows taken before it.
    if (lv >= 1) {
        const Real* const row = g + (ro[lv - 1] - 1) * W;
        Real most = 0;
        for (int q = 0; q < lv; ++q) most = std::max(most, std::fabs(row[q]));
        e.PIVOT_LEAST = most > 0 ? last_pivot / most : 0;
    }
    for (int p = 0; p < lv; ++p) {
        Real* const gr = g + (ro[p] - 1) * W;
        for (int q = 0; q < lb; ++q) gr[co[q] - 1] = m[p][q];
        e.ROW_ORDER(p + 1) = ro[p];
    }
    for (int q = 0; q < lb; ++q) e.COLUMN_ORDER(q + 1) = co[q];
}

// Systems up to this size are solved with fixed loop counts.
constexpr int FIXED_SIZES = 10;

} // namespace

void SLE(EquilState& e) {
    const int lv = e.LV, lb = e.LB;
    if (lv < 0 || lv > cap::VARIABLES) table_index_fault("table", lv, cap::VARIABLES);
    if (lv >= 1 && (lb <= lv || lb > cap::GMAT_COLUMNS))
        table_index_fault("table column", lb, cap::GMAT_COLUMNS);
    if (lv >= 1 && lv <= FIXED_SIZES && lb == lv + 1) {
        [&]<int... K>(std::integer_sequence<int, K...>) {
            ((lv == K + 1 ? solve<K + 1>(e, lv, lb) : void()), ...);
        }
        (std::make_integer_sequence<int, FIXED_SIZES>());
        return;
    }
    solve<0>(e, lv, lb);
}

} // namespace kalp
