// SLE: complete pivoting in the stated scan order, zero pivots taken as 1,
// and random well-conditioned systems against a double-precision solve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "equil/sle.hpp"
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
    SLE();
    EXPECT_FLOAT_EQ(cs.eq.X(1), 0.5f);
    system({{0, 3}}); // zero pivot taken as 1
    SLE();
    EXPECT_FLOAT_EQ(cs.eq.X(1), 3.0f);
}

TEST(EquilSle, AllZeroCoefficientsReturnTheRightHandSides) {
    system({{0, 0, 7}, {0, 0, -2}});
    SLE();
    EXPECT_FLOAT_EQ(cs.eq.X(1), 7.0f);
    EXPECT_FLOAT_EQ(cs.eq.X(2), -2.0f);
}

TEST(EquilSle, TiesGoToTheLaterRowAndColumn) {
    // 2x + y = 4, x + 2y = 5: both 2s tie; the later row position (equation 2)
    // and within it the later column (column 2) win.
    system({{2, 1, 4}, {1, 2, 5}});
    SLE();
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
            SLE();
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
