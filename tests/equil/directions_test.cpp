// Element potentials the species in solution leave undetermined: the null
// directions of their atom rows, the balance that places a potential along
// one, and the charge balance that places the electron's potential.
#include <cmath>

#include "equil/solver.hpp"
#include "fixture.hpp"
#include "perf/case_parts.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

class Directions : public EquilFixture {};

// sum_i c_i exp(z_i + c_i t) = r: one root, found from either side.
TEST_F(Directions, ABalanceOfCarriersPlacesItsPotential) {
    {
        const double c[] = {1, -1}, z[] = {2, 0};
        // e^(2 + t) = e^(-t): t = -1.
        EXPECT_NEAR(eqs::balance_offset(c, z, 2, 0), -1.0, 1e-9);
    }
    {
        const double c[] = {2, -1, -1}, z[] = {-30, 5, 4};
        const double t = eqs::balance_offset(c, z, 3, 0);
        EXPECT_NEAR(2 * std::exp(-30 + 2 * t), std::exp(5 - t) + std::exp(4 - t),
                    1e-9 * std::exp(5 - t));
    }
    {
        // One side and the residual: e^(t) = 0.5.
        const double c[] = {1}, z[] = {0};
        EXPECT_NEAR(eqs::balance_offset(c, z, 1, 0.5), std::log(0.5), 1e-9);
        // Nothing can carry a balance of one sign only.
        EXPECT_TRUE(std::isnan(eqs::balance_offset(c, z, 1, 0.0)));
        EXPECT_TRUE(std::isnan(eqs::balance_offset(c, z, 1, -0.5)));
    }
}

// K and Cl carried only as KCl (gas and liquid): the potentials along K - Cl
// are not determined, the others are; with a K-only gas in solution, none is.
TEST_F(Directions, ElementsCarriedOnlyTogetherLeaveADirection) {
    elements({{"K", 39.098}, {"CL", 35.453}, {"O", 15.999}});
    species({{"KCL", {1, 1, 0}, -51.3, 57.1, 8.9, 0.2},
             {"O2", {0, 0, 2}, 0.0, 49.0, 8.0, 0.5},
             {"K", {1, 0, 0}, 21.3, 38.3, 5.0, 0.0}},
            {{"KCL(L)", {1, 1, 0}, -100.0, 20.0, 17.0, 0.3}});
    auto& e = cs.eq;
    e.TOL = 1e-5f;
    e.NGIN = 3;
    for (int i = 1; i <= 3; ++i) e.LIST(i) = i;
    e.NKIN = 1;
    e.CLIST(1) = 4;
    double v[cap::CASE_ELEMENTS][cap::CASE_ELEMENTS];
    ASSERT_EQ(eqs::undetermined_directions(solver_of(cs), v), 1);
    EXPECT_NEAR(std::fabs(v[0][0]), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(v[0][0] + v[0][1], 0.0, 1e-12);
    EXPECT_NEAR(v[0][2], 0.0, 1e-12);
    e.Y(3) = 1e-4f; // K in solution
    EXPECT_EQ(eqs::undetermined_directions(solver_of(cs), v), 0);
}

} // namespace
