// The set-up pass: species properties of both ranges, the 50 K floor and the
// extension above 6000 K, the update levels, and the composition upkeep of a
// full pass (trace-gas re-estimation, condensed candidates, lists).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "equil/solver.hpp"
#include "fixture.hpp"
#include "perf/case_parts.hpp"
#include "state/physics.hpp"
#include "thermo/datafile.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

class EquilPass : public EquilFixture {
  protected:
    // Element A alone and n gases X made of one A each.
    void alike_gases(int n) {
        elements({{"A", 10.0}});
        species(std::vector<ConstCp>(static_cast<std::size_t>(n), {"X", {1}, 0, 0, 0}));
    }
    // Elements A and B; gases A, B, AB; condensed A(S) and A(L).
    void make(bool condensed = true) {
        elements({{"A", 10.0}, {"B", 20.0}});
        std::vector<ConstCp> gases = {{"A", {1, 0}, 10.0, 40.0, 5.0, 0.5},
                                      {"B", {0, 1}, 12.0, 42.0, 5.0, 0.5},
                                      {"AB", {1, 1}, -30.0, 55.0, 9.0, 1.0}};
        std::vector<ConstCp> cond = {{"A(S)", {1, 0}, -5.0, 8.0, 6.0, 0.0},
                                     {"A(L)", {1, 0}, -3.0, 10.0, 7.0, 0.0}};
        species(gases, condensed ? cond : std::vector<ConstCp>{});
        assign_b({1.5, 1.5});
        auto& e = cs.eq;
        e.MODE = Mode::EXHAUST; // no level-3 pass forced by the first iterations
        e.P = 1;
        e.TO = 3000;
        e.TLAST = 3000;
        e.TBUILD = 3000;
        e.TSET = true;
        e.ITER = 3;
        e.ICONV = Convergence::ITERATE;
        e.NRAISE = 0;
        e.IMOLES = 2;
        e.ITEMP = 1;
        e.TOLMAX = e.TOL = 1e-4f;
        e.TOLT = 1.1e-4f;
        e.NPASS = 0;
        e.X.fill(0);
        eqs::gas_list_rebuild(solver_of(cs));
        eqs::list_rebuild(solver_of(cs));
    }
    // Properties of every species at TO, as a full pass evaluates them.
    static void evaluate_all(Real t) {
        const Basis b = basis_at(t);
        for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k)
            eqs::evaluate_species(solver_of(cs), k, b, phys::RGAS * t);
    }
    static bool listed(int k) {
        for (int i = 1; i <= cs.eq.NSIN; ++i)
            if (cs.eq.LIST(i) == k) return true;
        return false;
    }
};

} // namespace

TEST_F(EquilPass, PropertiesOfBothRangesMatchTheDataFileFunctions) {
    elements({{"A", 10.0}});
    species({{"X", {1}, 0, 0, 0}});
    auto& th = cs.thermo;
    th.SPECIES_H1200(1) = -20.5f;
    th.SPECIES_S1200(1) = 60.25f;
    // Very different sets, so that a set used on the wrong side shows.
    const Real c[10] = {9.5f, -2.0f, 1.5f, -0.4f, 0.05f, 4.0f, 6.0f, -2.5f, 0.8f, -0.1f};
    for (int i = 1; i <= 10; ++i) th.SPECIES_COEF(1)(i) = c[i - 1];
    for (double t : {298.15, 700.0, 1199.0, 1200.0, 1201.0, 2500.0, 5999.0}) {
        evaluate_all(Real(t));
        double cp, h, s;
        ref_thermo(1, t, cp, h, s);
        EXPECT_NEAR(cs.eq.C(1), cp, 1e-5 * std::fabs(cp)) << t;
        EXPECT_NEAR(cs.eq.H(1), 1000 * h, 1e-5 * 1000 * std::fabs(h) + 0.01) << t;
        EXPECT_NEAR(cs.eq.S(1), s, 1e-5 * s) << t;
        EXPECT_NEAR(cs.eq.GRT(1), 1000 * h / (phys::RGAS * t) - s / phys::RGAS, 1e-5 * 40) << t;
        // The species property functions everyone else calls give the same
        // numbers.
        const SpeciesProperties d = species_properties(th.SPECIES_H1200(1), th.SPECIES_S1200(1),
                                                       th.SPECIES_COEF(1), Real(t));
        EXPECT_EQ(cs.eq.C(1), d.cp) << t;
        EXPECT_EQ(cs.eq.H(1), d.h) << t;
        EXPECT_EQ(cs.eq.S(1), d.s) << t;
    }
    // 1200 K is the reference point of both sets.
    evaluate_all(1200);
    EXPECT_NEAR(cs.eq.H(1), -20500.0f, 0.05f);
    EXPECT_NEAR(cs.eq.S(1), 60.25f, 5e-5f);
}

TEST_F(EquilPass, AboveSixThousandKelvinTheDataAreExtendedLinearly) {
    make(false);
    auto& e = cs.eq;
    e.TO = e.TLAST = e.TBUILD = 7000;
    SETUP1(solver_of(cs));
    EXPECT_EQ(e.IMPLE, imple::ACTIVE_SPECIES);
    EXPECT_TRUE(e.IHOT);
    EXPECT_EQ(e.TO, 7000.0f); // back at the true temperature after the build
    for (int k = 1; k <= 3; ++k) {
        double cp, h, s;
        ref_thermo(k, 6000, cp, h, s);
        EXPECT_NEAR(e.C(k), cp, 1e-5);
        EXPECT_NEAR(e.H(k), 1000 * h + cp * 1000, 0.05);
        EXPECT_NEAR(e.S(k), s + cp * std::log(7.0 / 6.0), 1e-4);
        EXPECT_NEAR(e.GRT(k), e.H(k) / (phys::RGAS * 7000) - e.S(k) / phys::RGAS, 1e-4);
    }
}

TEST_F(EquilPass, SpeciesEvaluatedTogetherGetExactlyTheValuesOfOneAtATime) {
    // The range and list evaluations work on four species at once; every
    // species must come out bit for bit as evaluated alone, on both sets, above
    // 6000 K and for the species left over after the groups of four.
    alike_gases(23);
    auto& th = cs.thermo;
    auto& e = cs.eq;
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return Real(int(seed >> 8) % 200001 - 100000) / 3000.0f;
    };
    for (int k = 1; k <= 23; ++k) {
        th.SPECIES_H1200(k) = next();
        th.SPECIES_S1200(k) = 50 + next();
        for (int i = 1; i <= 10; ++i) th.SPECIES_COEF(k)(i) = next() / 3;
    }
    const int list[] = {7, 3, 19, 1, 22, 5, 11, 12, 23, 2, 16, 9, 14};
    for (double t : {300.0, 1199.0, 1200.0, 3456.7, 5999.0, 6000.0, 7500.0}) {
        const Basis b = basis_at(Real(t));
        const Real rt = phys::RGAS * Real(t);
        Real one[4][24];
        for (int k = 1; k <= 23; ++k) {
            eqs::evaluate_species(solver_of(cs), k, b, rt);
            one[0][k] = e.C(k), one[1][k] = e.H(k), one[2][k] = e.S(k), one[3][k] = e.GRT(k);
        }
        auto same = [&](int k, const char* how) {
            EXPECT_EQ(e.C(k), one[0][k]) << how << " C " << k << " at " << t;
            EXPECT_EQ(e.H(k), one[1][k]) << how << " H " << k << " at " << t;
            EXPECT_EQ(e.S(k), one[2][k]) << how << " S " << k << " at " << t;
            EXPECT_EQ(e.GRT(k), one[3][k]) << how << " GRT " << k << " at " << t;
        };
        // Four at a time, runs that overlap at the end and ranges shorter
        // than a run.
        for (int first : {1, 2, 4, 17, 21}) {
            e.C.fill(0), e.H.fill(0), e.S.fill(0), e.GRT.fill(0);
            eqs::evaluate_species_range(solver_of(cs), first, 23, b, rt);
            for (int k = first; k <= 23; ++k) same(k, "range");
            for (int k = 1; k < first; ++k) EXPECT_EQ(e.C(k), 0.0f) << "outside the range";
        }
        for (int n : {13, 8, 3}) {
            e.C.fill(0), e.H.fill(0), e.S.fill(0), e.GRT.fill(0);
            eqs::evaluate_species_list(solver_of(cs), list, n, b, rt);
            for (int i = 0; i < n; ++i) same(list[i], "list");
        }
        // Those taken are evaluated, the others keep what they hold.
        for (int first : {1, 2, 4, 17, 21}) {
            bool take[23] = {};
            for (int k = first; k <= 23; ++k) take[k - first] = (k * 7) % 3 != 0;
            e.C.fill(-1), e.H.fill(-2), e.S.fill(-3), e.GRT.fill(-4);
            eqs::evaluate_species_where(solver_of(cs), first, 23, take, b, rt);
            for (int k = 1; k <= 23; ++k) {
                if (k >= first && take[k - first]) {
                    same(k, "where");
                } else {
                    EXPECT_EQ(e.C(k), -1.0f) << "not taken " << k;
                    EXPECT_EQ(e.H(k), -2.0f) << "not taken " << k;
                    EXPECT_EQ(e.S(k), -3.0f) << "not taken " << k;
                    EXPECT_EQ(e.GRT(k), -4.0f) << "not taken " << k;
                }
            }
        }
    }
}

TEST_F(EquilPass, TheGasListHoldsTheGasesAtTheThresholdOrAboveInIndexOrder) {
    // 21 gases: amounts below, at and above TOL, and one that is not a number.
    alike_gases(21);
    auto& e = cs.eq;
    e.TOL = 1e-4f;
    const Real amounts[21] = {1e-3f, 1e-4f, 9.9999e-5f, 0,     1e-12f, 2, 1e-4f, std::nanf(""),
                              0.5f,  0,     0,          0,     0,      0, 0,     1e-4f,
                              3e-5f, 1,     0,          7e-4f, 1e-4f};
    std::vector<int> expected;
    for (int k = 1; k <= 21; ++k) {
        e.Y(k) = amounts[k - 1];
        if (amounts[k - 1] >= e.TOL) expected.push_back(k);
    }
    eqs::gas_list_rebuild(solver_of(cs));
    ASSERT_EQ(e.NGIN, int(expected.size()));
    for (int i = 1; i <= e.NGIN; ++i) EXPECT_EQ(e.LIST(i), expected[size_t(i - 1)]) << i;
}

TEST_F(EquilPass, AnOrdinaryPassRaisesTwentyKelvinToFifty) {
    make(false);
    auto& e = cs.eq;
    e.TO = 20;
    SETUP1(solver_of(cs));
    EXPECT_EQ(e.TO, 50.0f);
    EXPECT_EQ(e.TLAST, 50.0f);
    EXPECT_FLOAT_EQ(e.RT, phys::RGAS * 50);
}

TEST_F(EquilPass, AnUnchangedTemperatureSettlesAtOnceAndTightensTheThreshold) {
    make(false);
    auto& e = cs.eq;
    e.TSET = false;
    SETUP1(solver_of(cs));
    EXPECT_EQ(e.IMPLE, imple::ALL_SPECIES);
    EXPECT_TRUE(e.TSET);
    EXPECT_FLOAT_EQ(e.TOL, 1e-5f);
    EXPECT_EQ(e.NPASS, 0);
    // A temperature correction above 0.001 TO unsettles it again.
    e.X(e.ITEMP) = 3.5f;
    e.TO = 3100;
    SETUP1(solver_of(cs));
    EXPECT_FALSE(e.TSET);
    EXPECT_EQ(e.IMPLE, imple::INCREMENT);
    // More than 0.1 TBUILD away from the last build: the active list is
    // evaluated afresh.
    e.X(e.ITEMP) = 0;
    e.TO = 3500;
    SETUP1(solver_of(cs));
    EXPECT_EQ(e.IMPLE, imple::ACTIVE_SPECIES);
}

TEST_F(EquilPass, SteadyPassesStayAtLevelOneExceptEveryEighth) {
    make(false);
    auto& e = cs.eq;
    std::vector<int> levels;
    for (int i = 0; i < 17; ++i) {
        e.ICONV = Convergence::ITERATE;
        SETUP1(solver_of(cs));
        levels.push_back(e.IMPLE);
    }
    constexpr int I = imple::INCREMENT, A = imple::ALL_SPECIES;
    const std::vector<int> want = {I, I, I, I, I, I, I, A, I, I, I, I, I, I, I, A, I};
    EXPECT_EQ(levels, want);
}

TEST_F(EquilPass, FirstIterationsOfChamberAndGivenTemperatureAreFullPasses) {
    make(false);
    auto& e = cs.eq;
    for (Mode mode : {Mode::ASSIGNED_ENTHALPY, Mode::GIVEN_TEMPERATURE}) {
        const bool given_t = mode == Mode::GIVEN_TEMPERATURE;
        for (int iter : {0, 1, 2}) {
            e.MODE = mode;
            e.ITEMP = given_t ? 23 : 1;
            e.IMOLES = given_t ? 1 : 2;
            e.ITER = iter;
            e.NPASS = 0;
            e.ICONV = Convergence::ITERATE;
            SETUP1(solver_of(cs));
            EXPECT_EQ(e.IMPLE, iter <= 1 ? imple::ALL_SPECIES : imple::INCREMENT)
                << given_t << " " << iter;
        }
    }
}

TEST_F(EquilPass, ATraceGasComesBackAtTheThresholdNotAtItsEstimate) {
    make(false);
    auto& e = cs.eq;
    // Gas A (k = 1) absent; its estimate YBAR exp(pi_A - ln P - GRT) made 10 TOL
    // and, in a second pass, 0.5 TOL.
    e.Y(1) = 0;
    eqs::gas_list_rebuild(solver_of(cs));
    eqs::list_rebuild(solver_of(cs));
    ASSERT_FALSE(listed(1));
    evaluate_all(3000);
    e.YBAR = 1.5f;
    for (double factor : {10.0, 0.5}) {
        e.Y(1) = 0;
        eqs::gas_list_rebuild(solver_of(cs)); // dropped, as by a correction step
        e.TOLT = e.TOL;
        e.X(e.IMOLES + 1) = Real(std::log(factor * e.TOL / e.YBAR) + e.GRT(1));
        e.X(e.IMOLES + 2) = 0;
        e.NPASS = 7; // the next pass is the eighth: a full pass
        e.ICONV = Convergence::ITERATE;
        SETUP1(solver_of(cs));
        ASSERT_EQ(e.IMPLE, imple::ALL_SPECIES);
        if (factor > 1) {
            EXPECT_EQ(e.Y(1), e.TOL);
            EXPECT_TRUE(e.IRE);
            EXPECT_TRUE(listed(1));
        } else {
            EXPECT_NEAR(e.Y(1), 0.5 * e.TOL, 1e-3 * e.TOL);
            EXPECT_FALSE(listed(1));
        }
    }
}

// A converged point holds every gas its potentials call for: an inactive gas
// whose predicted amount reaches TOL enters with that amount (a tenth of the
// gas moles at most) after the confirmation pass, and another iteration
// follows; one predicted below TOL stays out.
TEST_F(EquilPass, AConvergedPointBringsBackAGasItsPotentialsCallFor) {
    make(false);
    auto& e = cs.eq;
    e.Y(1) = 0;
    eqs::gas_list_rebuild(solver_of(cs));
    eqs::list_rebuild(solver_of(cs));
    e.YBAR = 1.5f;
    evaluate_all(2000); // properties of another temperature: the check renews them
    const double most = 0.1 * 1.5 / 1e-4; // CHECK_ENTRY_MOST of the gas moles, in TOL
    for (double factor : {2.0, 0.5, 10 * most}) {
        e.Y(1) = 0;
        eqs::gas_list_rebuild(solver_of(cs));
        eqs::list_rebuild(solver_of(cs));
        const Basis b = basis_at(e.TO);
        eqs::evaluate_species(solver_of(cs), 1, b, phys::RGAS * e.TO);
        e.X(e.IMOLES + 1) = Real(std::log(factor * e.TOL / e.YBAR) + e.GRT(1) + std::log(e.P));
        evaluate_all(2000);
        e.ICONV = Convergence::CONVERGED;
        eqs::gas_check(solver_of(cs));
        if (factor > 1) {
            EXPECT_NEAR(e.Y(1), std::min(factor, most) * e.TOL,
                        1e-3 * std::min(factor, most) * e.TOL)
                << factor;
            EXPECT_EQ(e.ICONV, Convergence::ITERATE);
            EXPECT_TRUE(listed(1));
        } else {
            EXPECT_EQ(e.Y(1), 0.0f);
            EXPECT_EQ(e.ICONV, Convergence::CONVERGED);
            EXPECT_FALSE(listed(1));
        }
    }
}

TEST_F(EquilPass, CondensedCandidatesEnterOneAtATimeBestFirst) {
    make();
    auto& e = cs.eq;
    evaluate_all(3000);
    const Real g_s = e.GRT(4), g_l = e.GRT(5);
    struct Case {
        double d_s, d_l;
        int enters, nraise;
    };
    // d = pi_A - GRT: 5 then 3 in index order gives NRAISE 1, 3 then 5 gives
    // 2; on a tie the lower index enters.
    for (const Case c :
         {Case{5, 3, 4, 1}, Case{3, 5, 5, 2}, Case{4, 4, 4, 1}, Case{-1, -2, 0, 0}}) {
        make();
        auto& th = cs.thermo;
        if (c.d_s == c.d_l) {
            // A tie: A(L) made a copy of A(S).
            th.SPECIES_H1200(5) = th.SPECIES_H1200(4);
            th.SPECIES_S1200(5) = th.SPECIES_S1200(4);
            th.SPECIES_COEF(5) = th.SPECIES_COEF(4);
        } else {
            // GRT of A(L) moved so that d(A(L)) - d(A(S)) is as wanted.
            const Real shift = Real(c.d_l - c.d_s) - (g_s - g_l);
            th.SPECIES_H1200(5) -= shift * phys::RGAS * 3000 / 1000;
        }
        e.X(e.IMOLES + 1) = Real(c.d_s) + g_s;
        e.NPASS = 7;
        SETUP1(solver_of(cs));
        EXPECT_EQ(e.NRAISE, c.nraise) << c.d_s << " " << c.d_l;
        for (int k : {4, 5}) {
            EXPECT_EQ(e.Y(k), k == c.enters ? 0.0001f : 0.0f)
                << c.d_s << " " << c.d_l << " k=" << k;
            EXPECT_EQ(listed(k), k == c.enters);
        }
        EXPECT_EQ(e.NKIN, c.enters ? 1 : 0);
    }
}

TEST_F(EquilPass, NothingEntersInTheFirstIterationOrWithoutCandidates) {
    make();
    auto& e = cs.eq;
    e.Y(1) = 0;
    e.ITER = 0;
    e.MODE = Mode::ASSIGNED_ENTHALPY;
    e.X(e.IMOLES + 1) = 100; // every estimate would be huge
    SETUP1(solver_of(cs));
    EXPECT_EQ(e.Y(1), 0);
    EXPECT_EQ(e.NKIN, 0);
    EXPECT_FALSE(e.IRE);

    make(false);
    e.NPASS = 7;
    e.NRAISE = 5;
    SETUP1(solver_of(cs));
    EXPECT_EQ(e.IMPLE, imple::ALL_SPECIES);
    EXPECT_EQ(e.NKIN, 0);
    EXPECT_EQ(e.NRAISE, 5); // no scan ran
}

TEST_F(EquilPass, IonicGasesAreListedWhateverTheirAmount) {
    elements({{"A", 10.0}}, true);
    species({{"A", {1, 0}, 10.0, 40.0, 5.0, 1.0},
             {"A+", {1, 1}, 200.0, 40.0, 5.0, 0.0},
             {"E-", {0, -1}, 0.0, 5.0, 4.968, 0.0},
             {"A2", {2, 0}, 5.0, 50.0, 8.0, 0.0}});
    cs.eq.TOL = 1e-4f;
    eqs::gas_list_rebuild(solver_of(cs));
    EXPECT_EQ(cs.eq.NGIN, 3);
    EXPECT_EQ(cs.eq.LIST(1), 1);
    EXPECT_EQ(cs.eq.LIST(2), 2);
    EXPECT_EQ(cs.eq.LIST(3), 3);
}
