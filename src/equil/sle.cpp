#include "equil/sle.hpp"

#include <algorithm>
#include <cmath>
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
    Real m[cap::VARIABLES][cap::GMAT_COLUMNS];
    int ro[cap::VARIABLES], co[cap::GMAT_COLUMNS];
    for (int p = 0; p < lv; ++p) {
        ro[p] = p + 1;
        for (int q = 0; q < lb; ++q) m[p][q] = g[p * W + q];
        // Room for the last group of four columns of the row operations.
        if constexpr (N > 0)
            for (int q = lb; q < lb + 3; ++q) m[p][q] = 0;
    }
    for (int q = 0; q < lb; ++q) co[q] = q + 1;

    Real last_pivot = 0; // magnitude of the pivot of the last position
#pragma GCC unroll 10
    for (int k = 0; k < lv; ++k) {
        // Pivot: the last element of largest magnitude, rows outer, columns
        // inner. Only its magnitude and its place are carried through the
        // search (a NaN is never taken: a >= abig is false), without a branch.
        Real abig = 0;
        int at = k * cap::GMAT_COLUMNS + k; // place p * GMAT_COLUMNS + q in m
#pragma GCC unroll 10
        for (int p = k; p < lv; ++p) {
#pragma GCC unroll 10
            for (int q = k; q < lv; ++q) {
                const Real a = std::fabs(m[p][q]);
                const bool take = a >= abig;
                at = take ? p * cap::GMAT_COLUMNS + q : at;
                abig = a > abig ? a : abig; // a where a >= abig, in value
            }
        }
        const int rpos = at / cap::GMAT_COLUMNS, cpos = at % cap::GMAT_COLUMNS;
        const Real big = m[rpos][cpos];
        if (rpos != k) {
            for (int q = 0; q < lb; ++q) std::swap(m[rpos][q], m[k][q]);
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
#pragma GCC unroll 10
            for (int p = k + 1; p < lv; ++p) {
                Real* const gp = m[p];
                const Real4 f = splat4(gp[k]);
#pragma GCC unroll 3
                for (int q = k + 1; q < lb; q += 4)
                    store4(gp + q, load4(gp + q) - f * load4(pr + q));
            }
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

    Real* const x = e.X.data(); // X(j) at [j - 1]
#pragma GCC unroll 10
    for (int p = lv - 1; p >= 0; --p) {
        Real sum = 0;
#pragma GCC unroll 10
        for (int q = p + 1; q < lv; ++q) sum += m[p][q] * x[co[q] - 1];
        x[co[p] - 1] = m[p][lb - 1] - sum;
    }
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
