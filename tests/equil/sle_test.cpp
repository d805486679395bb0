// SLE: complete pivoting in the stated scan order, zero pivots taken as 1,
// and random well-conditioned systems against a double-precision solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "equil/sle.hpp"
#include "perf/case_parts.hpp"
#include "state/case_state.hpp"

using namespace kalp;

namespace {

void system(const std::vector<std::vector<Real>>& rows) {
    reset_state();
    auto& e = cs.eq;
    e.LV = static_cast<int>(rows.size());
    e.LB = e.LV + 1;
    for (int i = 1; i <= e.LV; ++i)
        for (int j = 1; j <= e.LB; ++j) e.GMAT(i, j) = rows[size_t(i - 1)][size_t(j - 1)];
}

} // namespace

TEST(EquilSle, OneEquation) {
    system({{4, 2}});
    SLE(cs.eq);
    EXPECT_FLOAT_EQ(cs.eq.X(1), 0.5f);
    system({{0, 3}}); // zero pivot taken as 1
    SLE(cs.eq);
    EXPECT_FLOAT_EQ(cs.eq.X(1), 3.0f);
}

TEST(EquilSle, AllZeroCoefficientsReturnTheRightHandSides) {
    system({{0, 0, 7}, {0, 0, -2}});
    SLE(cs.eq);
    EXPECT_FLOAT_EQ(cs.eq.X(1), 7.0f);
    EXPECT_FLOAT_EQ(cs.eq.X(2), -2.0f);
}

TEST(EquilSle, TiesGoToTheLaterRowAndColumn) {
    // 2x + y = 4, x + 2y = 5: both 2s tie; the later row position (equation 2)
    // and within it the later column (column 2) win.
    system({{2, 1, 4}, {1, 2, 5}});
    SLE(cs.eq);
    EXPECT_EQ(cs.eq.ROW_ORDER(1), 2);
    EXPECT_EQ(cs.eq.COLUMN_ORDER(1), 2);
    EXPECT_NEAR(cs.eq.X(1), 1.0f, 1e-6);
    EXPECT_NEAR(cs.eq.X(2), 2.0f, 1e-6);
    // The pivot row was normalised in place: GMAT no longer holds the system.
    EXPECT_FLOAT_EQ(cs.eq.GMAT(2, 2), 1.0f);
    EXPECT_FLOAT_EQ(cs.eq.GMAT(2, 3), 2.5f);
}

TEST(EquilSle, RandomWellConditionedSystemsMatchDoublePrecision) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n : {1, 2, 3, 5, 8, 13, 17, 22, 23}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<std::vector<double>> a(size_t(n), std::vector<double>(size_t(n) + 1));
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j <= n; ++j) a[size_t(i)][size_t(j)] = u(rng);
                a[size_t(i)][size_t(i)] += n * (trial % 2 ? -1.0 : 1.0); // dominant diagonal
            }
            // A row and column order the pivoting has to undo.
            std::shuffle(a.begin(), a.end(), rng);
            std::vector<std::vector<Real>> f(size_t(n), std::vector<Real>(size_t(n) + 1));
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= n; ++j)
                    f[size_t(i)][size_t(j)] = Real(a[size_t(i)][size_t(j)]);
            system(f);
            SLE(cs.eq);
            // Reference: partial-pivoting elimination in double on the
            // float-rounded coefficients.
            std::vector<std::vector<double>> d(size_t(n), std::vector<double>(size_t(n) + 1));
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= n; ++j) d[size_t(i)][size_t(j)] = f[size_t(i)][size_t(j)];
            for (int k = 0; k < n; ++k) {
                int p = k;
                for (int i = k + 1; i < n; ++i)
                    if (std::fabs(d[size_t(i)][size_t(k)]) > std::fabs(d[size_t(p)][size_t(k)]))
                        p = i;
                std::swap(d[size_t(k)], d[size_t(p)]);
                for (int i = k + 1; i < n; ++i) {
                    const double m = d[size_t(i)][size_t(k)] / d[size_t(k)][size_t(k)];
                    for (int j = k; j <= n; ++j)
                        d[size_t(i)][size_t(j)] -= m * d[size_t(k)][size_t(j)];
                }
            }
            std::vector<double> x(static_cast<size_t>(n));
            for (int i = n - 1; i >= 0; --i) {
                double s = d[size_t(i)][size_t(n)];
                for (int j = i + 1; j < n; ++j) s -= d[size_t(i)][size_t(j)] * x[size_t(j)];
                x[size_t(i)] = s / d[size_t(i)][size_t(i)];
            }
            for (int j = 0; j < n; ++j)
                EXPECT_NEAR(cs.eq.X(j + 1), x[size_t(j)], 1e-5 * (1 + std::fabs(x[size_t(j)])))
                    << "n=" << n << " trial=" << trial << " j=" << j;
        }
    }
}

namespace {

// The elimination written out in place with the order tables, step by step:
// the reference for the solver's own arrangement of the same operations.
struct InPlace {
    Real g[24][25]{}; // g[i][j] = GMAT(i, j)
    Real x[24]{};
    int ro[24]{}, co[25]{};
    void solve(int lv) {
        const int lb = lv + 1;
        for (int p = 1; p <= lv; ++p) ro[p] = p;
        for (int p = 1; p <= lb; ++p) co[p] = p;
        for (int k = 1; k <= lv; ++k) {
            Real big = 0;
            int r = k, c = k;
            for (int i = k; i <= lv; ++i)
                for (int j = k; j <= lv; ++j) {
                    const Real a = g[ro[i]][co[j]];
                    if (std::fabs(a) >= std::fabs(big)) big = a, r = i, c = j;
                }
            const int jr = ro[r], jc = co[c];
            ro[r] = ro[k], ro[k] = jr;
            co[c] = co[k], co[k] = jc;
            const Real piv = big == 0 ? 1.0f : big;
            for (int j = k; j <= lb; ++j) g[jr][co[j]] = g[jr][co[j]] / piv;
            if (k == lv) break;
            for (int i = k + 1; i <= lv; ++i) {
                const Real f = g[ro[i]][jc];
                for (int j = k + 1; j <= lb; ++j)
                    g[ro[i]][co[j]] = g[ro[i]][co[j]] - f * g[jr][co[j]];
            }
        }
        for (int p = lv; p >= 1; --p) {
            Real sum = 0;
            for (int q = p + 1; q <= lv; ++q) sum += g[ro[p]][co[q]] * x[co[q]];
            x[co[p]] = g[ro[p]][lb] - sum;
        }
    }
};

} // namespace

// A system of lv equations from a fresh start-up state, its entries drawn
// by `draw`, solved by SLE and by the in-place elimination `ref`.
template <class Draw> void solve_both(int lv, InPlace& ref, Draw draw) {
    reset_state();
    auto& e = cs.eq;
    e.LV = lv;
    e.LB = lv + 1;
    for (int i = 1; i <= lv; ++i)
        for (int j = 1; j <= lv + 1; ++j) e.GMAT(i, j) = ref.g[i][j] = draw();
    SLE(cs.eq);
    ref.solve(lv);
}

TEST(EquilSle, ANaNIsNeverThePivot) {
    // NaNs and infinities among zeros and ties: every size takes the pivots
    // the in-place scan takes.
    std::mt19937 gen(77);
    const Real few[] = {0.0f, 1.0f, -1.0f, 2.0f, -2.0f, std::nanf(""), INFINITY, -0.0f};
    for (int lv = 1; lv <= 14; ++lv) {
        for (int trial = 0; trial < 100; ++trial) {
            auto& e = cs.eq;
            InPlace ref;
            solve_both(lv, ref, [&] { return few[gen() % 8]; });
            for (int i = 1; i <= lv; ++i) {
                ASSERT_EQ(e.ROW_ORDER(i), ref.ro[i]) << "size " << lv << " trial " << trial;
                ASSERT_EQ(e.COLUMN_ORDER(i), ref.co[i]) << "size " << lv << " trial " << trial;
            }
        }
    }
}

TEST(EquilSle, EverySizeGivesBitForBitTheInPlaceElimination) {
    // Sizes with fixed loop counts and beyond them; entries drawn from a few
    // values so that ties and zero pivots occur, and from a wide range.
    std::mt19937 gen(2024);
    const Real few[] = {0.0f, 1.0f, -1.0f, 2.0f, -2.0f, 0.5f};
    for (int lv = 1; lv <= 14; ++lv) {
        for (int trial = 0; trial < 200; ++trial) {
            auto& e = cs.eq;
            InPlace ref;
            solve_both(lv, ref, [&] {
                return trial % 2 == 0 ? few[gen() % 6]
                                      : std::ldexp(Real(int(gen() % 2001) - 1000) / 999.0f,
                                                   int(gen() % 21) - 10);
            });
            for (int j = 1; j <= lv; ++j)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(e.X(j)),
                          std::bit_cast<std::uint32_t>(ref.x[j]))
                    << "X(" << j << ") size " << lv << " trial " << trial;
            for (int i = 1; i <= lv; ++i) {
                ASSERT_EQ(e.ROW_ORDER(i), ref.ro[i]) << "size " << lv << " trial " << trial;
                ASSERT_EQ(e.COLUMN_ORDER(i), ref.co[i]) << "size " << lv << " trial " << trial;
                for (int j = 1; j <= lv + 1; ++j) {
                    // The pivot column below the pivot is left as it is by the
                    // reference and not read again: compare the rows the
                    // elimination has finished with.
                    bool left = false;
                    for (int p = 1; p <= lv; ++p)
                        if (ref.ro[p] == i)
                            for (int q = 1; q < p; ++q) left = left || ref.co[q] == j;
                    if (left) continue;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(e.GMAT(i, j)),
                              std::bit_cast<std::uint32_t>(ref.g[i][j]))
                        << "GMAT(" << i << "," << j << ") size " << lv << " trial " << trial;
                }
            }
        }
    }
}
