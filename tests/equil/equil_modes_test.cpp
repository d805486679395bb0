// EQUIL in its six modes on small hand-built systems, against hand
// calculations in double precision, with the invariants of every point.
#include <cmath>

#include "equil/equil.hpp"
#include "fixture.hpp"
#include "perf/case_parts.hpp"
#include "state/physics.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

class EquilModes : public EquilFixture {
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
    const double dg = ref_g(1, t) + 0.5 * ref_g(2, t) - ref_g(3, t);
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

TEST_F(EquilModes, GivenTemperatureWaterDissociationMatchesHandCalculation) {
    auto hox = hydrogen_oxygen();
    water_case({hox[0], hox[1], hox[2]});
    auto& e = cs.eq;
    for (double t : {2500.0, 3000.0, 3500.0}) {
        for (double p : {1.0, 68.0}) {
            e.MODE = Mode::GIVEN_TEMPERATURE;
            e.TO = Real(t);
            e.P = Real(p);
            e.X(23) = 0;
            cs.report.POINT = 0;
            EQUIL(solver_of(cs));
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

TEST_F(EquilModes, GivenTemperatureSixSpeciesHoldsInvariants) {
    water_case(hydrogen_oxygen());
    auto& e = cs.eq;
    e.MODE = Mode::GIVEN_TEMPERATURE;
    e.TO = 3000;
    e.P = 68;
    e.X(23) = 0;
    EQUIL(solver_of(cs));
    expect_converged_point();
}

namespace {

// H2/O2 at O/F 6 from gaseous reactants at 298.15 K (H_ASSIGNED = 0).
class EquilRocket : public EquilFixture {
  protected:
    void SetUp() override {
        EquilFixture::SetUp();
        elements({{"H", 1.008}, {"O", 16.0}});
        species(hydrogen_oxygen());
        assign_b({100.0 / 7 / 1.008, 600.0 / 7 / 16.0});
        auto& e = cs.eq;
        e.H_ASSIGNED = 0;
        e.SPECIES_SELECTED_FLAG = true;
        e.NPASS = 3;
        e.TO = 3500;
    }
    void chamber(double p_atm) {
        auto& e = cs.eq;
        e.MODE = Mode::ASSIGNED_ENTHALPY;
        e.P = Real(p_atm);
        e.X(1) = 10;
        e.X(23) = 10;
        EQUIL(solver_of(cs));
        e.SPECIES_SELECTED_FLAG = false;
    }
    void expansion(Mode mode, double p_atm) {
        auto& e = cs.eq;
        const Real tprev = e.TO, pprev = e.P;
        e.MODE = mode;
        e.P = Real(p_atm);
        e.TO = tprev * std::pow(e.P / pprev, e.YBAR * phys::RGAS / e.CBAR);
        e.X(1) = 10;
        EQUIL(solver_of(cs));
    }
};

} // namespace

TEST_F(EquilRocket, ChamberHoldsTheAssignedEnthalpy) {
    chamber(68.046);
    auto& e = cs.eq;
    expect_converged_point();
    EXPECT_NEAR(mix_h(), e.H_ASSIGNED, 1e-4 * e.CBAR * e.TO);
    EXPECT_GT(e.TO, 3000);
    EXPECT_EQ(cs.report.RESULT_LABEL1(1), Word(" CHA"));
    EXPECT_EQ(cs.report.RESULT_LABEL2(1), Word("MBER"));
    EXPECT_EQ(e.T_CHAMBER, e.TO);
    EXPECT_EQ(e.S_CHAMBER, e.SBAR);
    EXPECT_EQ(e.ISP, 0);
    EXPECT_NEAR(e.SBAR, mix_s(), 2e-3);
}

TEST_F(EquilRocket, ExpansionPointsHoldTheChamberEntropy) {
    chamber(68.046);
    const Real s_ch = cs.eq.S_CHAMBER;
    for (double p : {40.0, 10.0, 1.0, 0.1}) {
        expansion(Mode::EXHAUST, p);
        expect_converged_point();
        EXPECT_NEAR(mix_s(), s_ch, 5e-3) << p;
    }
}

TEST_F(EquilRocket, ThroatAreaRatioAndFrozenPoints) {
    chamber(68.046);
    auto& e = cs.eq;
    auto& rp = cs.report;
    const Real s_ch = e.S_CHAMBER, h_ch = e.H_CHAMBER;

    expansion(Mode::THROAT, 0.57 * 68.046);
    expect_converged_point();
    ASSERT_EQ(rp.POINT, 2);
    EXPECT_NEAR(mix_s(), s_ch, 5e-3);
    const double dh = h_ch - e.HBAR;
    EXPECT_NEAR(e.ISP, 0.933 * std::sqrt(dh), 1e-3);
    EXPECT_NEAR(e.CSTAR, e.P_CHAMBER * 27.816 * e.YBAR * e.TO / (e.ISP * e.P), 1e-2);
    EXPECT_NEAR(e.ATHROAT, e.YBAR * 0.00089684 * e.TO / (std::sqrt(dh) * e.P), 1e-9);
    EXPECT_EQ(rp.RESULT(20, 3), e.CSTAR);
    EXPECT_EQ(rp.RESULT_LABEL1(2), Word("THR("));
    EXPECT_EQ(rp.RESULT_LABEL2(2), Word("SHF)"));
    const Real athroat = e.ATHROAT;

    // Area ratio 10: the point's area per unit mass flow is 10 ATHROAT.
    e.MODE = Mode::AREA_RATIO;
    e.AEXIT = 10 * athroat;
    e.TO = 0.7f * e.TO;
    e.P = 0.05f * e.P;
    e.X(2) = 10;
    e.H_ASSIGNED = h_ch;
    EQUIL(solver_of(cs));
    expect_converged_point();
    EXPECT_NEAR(mix_s(), s_ch, 5e-3);
    const double dh3 = h_ch - e.HBAR;
    const double area = e.YBAR * 0.00089684 * e.TO / (std::sqrt(dh3) * e.P);
    EXPECT_NEAR(area / e.AEXIT, 1.0, 2e-3);
    EXPECT_EQ(rp.RESULT_LABEL1(3), Word("EXH("));
    EXPECT_EQ(rp.RESULT_LABEL2(3), Word("SHF)"));
    EXPECT_NEAR(rp.RESULT(1, 3), e.P * phys::PSIA_PER_ATM, 1e-3);

    // Frozen at 1 atm: the chamber composition at the chamber entropy.
    e.MODE = Mode::FROZEN;
    e.P = 1;
    e.TO = 2000;
    EQUIL(solver_of(cs));
    ASSERT_LE(rp.RESULT_ITERATIONS(4), cs.input.ITMAX);
    for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k) EXPECT_EQ(e.Y(k), e.Y_CHAMBER(k));
    // Within the 5 K of the search: |S(TO) - S_CHAMBER| <= CBAR ln((TO+5)/TO).
    EXPECT_NEAR(mix_s(), s_ch, e.CBAR * std::log((e.TO + 5) / e.TO) + 5e-3);
    EXPECT_EQ(rp.RESULT_LABEL2(4), Word("FRZ)"));
    EXPECT_NEAR(e.ISP, 0.933 * std::sqrt(h_ch - e.HBAR), 1e-3);
}

// A point accepted after a correction step small enough to stop at (a throat
// trial started from the trial before it) carries the sums of the composition
// that step left, not those of the one it started from: its enthalpy, gas
// moles and entropy are those of its printed products (at the properties of
// its last pass), so that its Isp and c* do not depend on where the solution
// started. The lag was some 1E-5 of the enthalpy's terms here, 1E-4 (a throat
// Isp 0.03 % off) with the many gases of LOX/RP-1.
TEST_F(EquilRocket, APointCarriesTheSumsOfItsProducts) {
    chamber(68.046);
    auto& e = cs.eq;
    auto& rp = cs.report;
    for (double ratio : {0.57, 0.5715, 0.5685, 0.5723}) {
        rp.POINT = 1; // every trial in the throat column
        expansion(Mode::THROAT, ratio * 68.046);
        expect_converged_point();
        double ybar = 0, h = 0, scale = 0, s = phys::RGAS * e.YBAR * std::log(e.YBAR / e.P);
        for (int i = 1; i <= e.NSIN; ++i) {
            const int k = e.LIST(i);
            h += double(e.Y(k)) * e.H(k);
            scale += std::fabs(double(e.Y(k)) * e.H(k));
            s += double(e.Y(k)) * e.S(k);
            if (!is_gas(k)) continue;
            ybar += e.Y(k);
            s -= phys::RGAS * e.Y(k) * std::log(double(e.Y(k)));
        }
        EXPECT_NEAR(e.YBAR, ybar, 1e-6 * ybar) << ratio;
        EXPECT_NEAR(e.HBAR, h, 1e-6 * scale) << ratio;
        EXPECT_NEAR(e.SBAR, s, 1e-6 * e.SBAR) << ratio;
    }
}

namespace {

// Carbon-rich carbon/oxygen: CO, CO2, O2 and graphite. With graphite present,
//   C(gr) + CO2 = 2 CO,  Kp = x_CO^2 P / x_CO2,
// and the oxygen balance fixes the gas moles: n (x + 2 (1 - x)) = B(O).
struct GraphiteRef {
    double n_co, n_co2, n_c;
};
GraphiteRef graphite_ref(double t, double p, double bc, double bo) {
    const double kp = std::exp(-(2 * ref_g(1, t) - ref_g(2, t) - ref_g(4, t)));
    // x^2 P + Kp x - Kp = 0
    const double x = (-kp + std::sqrt(kp * kp + 4 * p * kp)) / (2 * p);
    const double n = bo / (2 - x);
    return {x * n, (1 - x) * n, bc - n};
}

class EquilGraphite : public EquilFixture {
  protected:
    void make(double c_start) {
        elements({{"C", 12.011}, {"O", 16.0}});
        species({{"CO", {1, 1}, -26.417, 47.214, 8.3, 0.1},
                 {"CO2", {1, 2}, -94.051, 51.072, 13.5, 0.1},
                 {"O2", {0, 2}, 0.0, 49.029, 9.1, 0.1}},
                {{"C(GR)", {1, 0}, 0.0, 1.372, 5.0, c_start}});
        assign_b({5.0, 4.0});
    }
};

} // namespace

TEST_F(EquilGraphite, GivenTemperatureMatchesHandCalculation) {
    for (double c_start : {0.0, 0.01}) {
        SetUp();
        make(c_start);
        auto& e = cs.eq;
        for (double t : {900.0, 1000.0, 1100.0}) {
            e.MODE = Mode::GIVEN_TEMPERATURE;
            e.TO = Real(t);
            e.P = 1;
            e.X(23) = 0;
            cs.report.POINT = 0;
            EQUIL(solver_of(cs));
            expect_converged_point();
            const GraphiteRef r = graphite_ref(t, 1.0, 5.0, 4.0);
            EXPECT_NEAR(e.Y(1), r.n_co, 2e-4 * r.n_co) << t;
            EXPECT_NEAR(e.Y(2), r.n_co2, 2e-4 * r.n_co2) << t;
            EXPECT_NEAR(e.Y(4), r.n_c, 2e-4 * r.n_c) << t;
            EXPECT_EQ(e.NKIN, 1);
            EXPECT_EQ(e.CLIST(1), 4);
            EXPECT_FALSE(e.PHASE_FLAG);
        }
        TearDown();
    }
}
