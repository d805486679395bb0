// EQUIL in its six modes on small hand-built systems, against hand
// calculations in double precision, with the invariants of every point.
#include <cmath>

#include "equil/equil.hpp"
#include "fixture.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

class Modes : public EquilFixture {
  protected:
    // 1 mol of water per 100 g equivalent: H 2/18.015*100, O 1/18.015*100.
    void water_case(const std::vector<ConstCp>& gases) {
        elements({{"H", 1.008}, {"O", 16.0}});
        species(gases);
        const double n = 100.0 / 18.016;
        assign_b({2 * n, n});
    }
};

// Water dissociation with H2, O2 and H2O only: alpha from
//   Kp = exp(-(g_H2 + g_O2/2 - g_H2O)) = alpha sqrt(alpha/2) / ((1-alpha) sqrt(1+alpha/2)) sqrt(P)
double water_alpha(double t, double p) {
    const double dg = ref_g(1, t) + 0.5 * ref_g(2, t) -
                      ref_g(3, t);
    const double kp = std::exp(-dg);
    double lo = 0, hi = 1;
    for (int i = 0; i < 200; ++i) {
        const double a = 0.5 * (lo + hi);
        const double q = a * std::sqrt(a / 2) / ((1 - a) * std::sqrt(1 + a / 2)) * std::sqrt(p);
        (q < kp ? lo : hi) = a;
    }
    return 0.5 * (lo + hi);
}

} // namespace

TEST_F(Modes, GivenTemperatureWaterDissociationMatchesHandCalculation) {
    auto hox = hydrogen_oxygen();
    water_case({hox[0], hox[1], hox[2]});
    auto& e = cs.eq;
    for (double t : {2500.0, 3000.0, 3500.0}) {
        for (double p : {1.0, 68.0}) {
            e.MODE = 4;
            e.TO = Real(t);
            e.P = Real(p);
            e.X(23) = 0;
            cs.report.POINT = 0;
            EQUIL();
            expect_converged_point();
            const double a = water_alpha(t, p);
            const double n = 100.0 / 18.016;
            EXPECT_NEAR(e.Y(3), n * (1 - a), 2e-4 * n) << t << " K " << p << " atm";
            EXPECT_NEAR(e.Y(1), n * a, 2e-3 * n * a + 1e-6) << t << " K " << p << " atm";
            EXPECT_NEAR(e.Y(2), n * a / 2, 2e-3 * n * a + 1e-6) << t << " K " << p << " atm";
            EXPECT_EQ(e.TO, Real(t));
        }
    }
}

TEST_F(Modes, GivenTemperatureSixSpeciesHoldsInvariants) {
    water_case(hydrogen_oxygen());
    auto& e = cs.eq;
    e.MODE = 4;
    e.TO = 3000;
    e.P = 68;
    e.X(23) = 0;
    EQUIL();
    expect_converged_point();
    std::printf("iters %d  YBAR %g  T %g\n", cs.report.RESULT_ITERATIONS(1), e.YBAR, e.TO);
    for (int k = 1; k <= 6; ++k) std::printf("  %d %g\n", k, e.Y(k));
}
