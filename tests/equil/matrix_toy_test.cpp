// The matrix build (imbalance rescaling, symmetry, energy row, the spare
// temperature slot, the electron), the entropy check, and the correction
// step's limits.
#include <algorithm>
#include <cmath>
#include <string>

#include "equil/sle.hpp"
#include "equil/solver.hpp"
#include "fixture.hpp"
#include "perf/case_parts.hpp"
#include "state/physics.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

class EquilBuild : public EquilFixture {
  protected:
    // Elements A and B; gases A, B, AB; condensed A(S).
    void make(Mode mode, bool condensed = false) {
        elements({{"A", 10.0}, {"B", 20.0}});
        species({{"A", {1, 0}, 10.0, 40.0, 5.0, 0.5},
                 {"B", {0, 1}, 12.0, 42.0, 5.0, 0.5},
                 {"AB", {1, 1}, -30.0, 55.0, 9.0, 1.0}},
                condensed ? std::vector<ConstCp>{{"A(S)", {1, 0}, -5.0, 8.0, 6.0, 0.3}}
                          : std::vector<ConstCp>{});
        assign_b(condensed ? std::vector<double>{1.8, 1.5} : std::vector<double>{1.5, 1.5});
        cs.eq.H_ASSIGNED = -20000;
        cs.eq.S_CHAMBER = 150;
        at_point(mode, 2, 3000,
                 mode == Mode::AREA_RATIO          ? 3
                 : mode == Mode::GIVEN_TEMPERATURE ? 1
                                                   : 2,
                 mode == Mode::AREA_RATIO          ? 2
                 : mode == Mode::GIVEN_TEMPERATURE ? 23
                                                   : 1);
    }
    // The point of the species made: MODE, P and TO (with RT, RT2 and TK),
    // the IMOLES and ITEMP places; every species evaluated at TO and the
    // active lists made.
    void at_point(Mode mode, Real p, Real t, int imoles, int itemp) {
        auto& e = cs.eq;
        e.MODE = mode;
        e.P = p;
        e.TO = t;
        e.RT = phys::RGAS * e.TO;
        e.RT2 = e.RT * e.TO;
        e.TK = t / 1000;
        e.IMOLES = imoles;
        e.ITEMP = itemp;
        e.TOL = 1e-4f;
        const Basis b = basis_at(e.TO);
        for (int k = 1; k <= cs.thermo.SPECIES_COUNT; ++k)
            eqs::evaluate_species(solver_of(cs), k, b, e.RT);
        eqs::gas_list_rebuild(solver_of(cs));
        eqs::list_rebuild(solver_of(cs));
    }
};

} // namespace

TEST_F(EquilBuild, AnExcessOfTwentyFivePercentIsRescaledNineteenIsNot) {
    for (double excess : {1.25, 1.19}) {
        make(Mode::ASSIGNED_ENTHALPY);
        auto& e = cs.eq;
        cs.run.DEBUG_PRINT = true;
        // A: Y(A) + Y(AB) = 1.5 excess; B stays at 1.5.
        e.Y(1) = Real(1.5 * excess - 1.0);
        e.Y(2) = 0.5f;
        e.Y(3) = 1.0f;
        console_.str("");
        eqs::matrix_build(solver_of(cs));
        const std::string out = console_.str();
        if (excess > 1.2) {
            const Real bray = Real(1.5 / (1.5 * excess));
            EXPECT_NEAR(e.Y(1), (1.5 * excess - 1.0) * bray, 1e-6);
            EXPECT_NEAR(e.Y(3), 1.0 * bray, 1e-6);
            EXPECT_EQ(e.Y(2), 0.5f); // carries no A
            EXPECT_NE(out.find(" IMBAL= 1 MT=  1 B=  1.5000 SUMAY=  1.8750 BRAY=  0.8000"),
                      std::string::npos)
                << out;
            // The sums were rebuilt from the rescaled amounts.
            EXPECT_NEAR(e.YBAR, e.Y(1) + e.Y(2) + e.Y(3), 1e-6);
            EXPECT_NEAR(e.GMAT(e.IMOLES + 1, e.IMOLES), e.Y(1) + e.Y(3), 1e-6);
        } else {
            EXPECT_EQ(e.Y(1), Real(1.5 * excess - 1.0));
            EXPECT_EQ(out.find("IMBAL= 1"), std::string::npos);
        }
        EXPECT_FALSE(e.IMBAL); // the last attempt found no excess
    }
}

TEST_F(EquilBuild, TheEnergySystemIsSymmetricAndItsRowIsRt2TimesTheTemperatureColumn) {
    // The gases alone (a block of fixed size) and with a condensed row.
    for (bool condensed : {false, true}) {
        make(Mode::ASSIGNED_ENTHALPY, condensed);
        auto& e = cs.eq;
        for (int i = 1; i <= cap::VARIABLES; ++i)
            for (int j = 1; j <= cap::GMAT_COLUMNS; ++j) e.GMAT(i, j) = 99.0f; // stale
        eqs::matrix_build(solver_of(cs));
        ASSERT_EQ(e.NKIN, condensed ? 1 : 0);
        ASSERT_EQ(e.LV, condensed ? 5 : 4);
        for (int i = e.IMOLES; i <= e.LV; ++i)
            for (int j = e.IMOLES; j <= e.LV; ++j) EXPECT_EQ(e.GMAT(i, j), e.GMAT(j, i)) << i << j;
        for (int i = e.IMOLES; i <= e.LV; ++i)
            EXPECT_NEAR(e.GMAT(e.ITEMP, i), e.RT2 * e.GMAT(i, e.ITEMP),
                        1e-6 * std::fabs(e.GMAT(e.ITEMP, i)))
                << i;
        // The total-moles column of the element rows: their gram-atoms.
        EXPECT_FLOAT_EQ(e.GMAT(e.IMOLES, e.IMOLES + 1), e.Y(1) + e.Y(3));
    }
    auto& e = cs.eq;
    // Condensed row: its atoms, H/RT2 and GRT.
    EXPECT_EQ(e.GMAT(5, 3), 1.0f);
    EXPECT_EQ(e.GMAT(5, 4), 0.0f);
    EXPECT_EQ(e.GMAT(5, e.LB), e.GRT(4));
    EXPECT_FLOAT_EQ(e.GMAT(5, e.ITEMP), e.H(4) / e.RT2);
    // The right-hand sides take the offset potentials MUOFF = MU - a.PIREF,
    // summed in double; with PIREF = 0 they are MU itself.
    EXPECT_FLOAT_EQ(e.GMAT(e.ITEMP, e.LB), Real(e.H_ASSIGNED + [&] {
                        double hmu = 0;
                        for (int i = 1; i <= e.NGIN; ++i)
                            hmu += double(e.HY(e.LIST(i))) * e.MUOFF(e.LIST(i));
                        return hmu;
                    }()));
    for (int i = 1; i <= e.NGIN; ++i) EXPECT_FLOAT_EQ(e.MUOFF(e.LIST(i)), e.MU(e.LIST(i)));
}

TEST_F(EquilBuild, WithTheSpareTemperatureSlotTheRightHandSideOfColumn23Stands) {
    // Eleven elements, one gas each, ten condensed species in solution:
    // LV = 1 + 11 + 10 = 22 and the right-hand side is column 23, the spare
    // temperature slot.
    std::vector<Element> els;
    std::vector<ConstCp> gases, cond;
    static const char* sym[11] = {"A", "B", "C", "D", "F", "G", "I", "J", "K", "L", "M"};
    static const char* gas[11] = {"GA", "GB", "GC", "GD", "GF", "GG", "GI", "GJ", "GK", "GL", "GM"};
    static const char* sol[10] = {"SA", "SB", "SC", "SD", "SF", "SG", "SI", "SJ", "SK", "SL"};
    for (int i = 0; i < 11; ++i) {
        els.push_back({sym[i], 10.0 + i});
        std::vector<double> a(11, 0.0);
        a[size_t(i)] = 1;
        gases.push_back({gas[i], a, -10.0 - i, 40.0, 6.0, 0.2});
        if (i < 10) cond.push_back({sol[i], a, -20.0 - i, 10.0, 6.0, 0.1});
    }
    elements(els);
    species(gases, cond);
    assign_b(std::vector<double>(11, 0.3));
    at_point(Mode::GIVEN_TEMPERATURE, 1, 2000, 1, 23);
    auto& e = cs.eq;
    ASSERT_EQ(e.LV, 22);
    ASSERT_EQ(e.LB, 23);
    eqs::matrix_build(solver_of(cs));
    double gsum = 0;
    for (int i = 1; i <= e.NGIN; ++i) gsum += double(e.Y(e.LIST(i))) * e.MUOFF(e.LIST(i));
    EXPECT_FLOAT_EQ(e.GMAT(1, 23), Real(gsum));
    for (int el = 1; el <= 11; ++el) {
        const int k = el; // gas of element el
        EXPECT_FLOAT_EQ(e.GMAT(1 + el, 23), Real(e.B(el) + double(e.Y(k)) * e.MUOFF(k))) << el;
    }
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(e.GMAT(12 + c, 23), e.GRT(e.CLIST(c))) << c;
}

TEST_F(EquilBuild, TheElectronRowIsNeverRescaledAndTheElectronHasNoMass) {
    elements({{"A", 10.0}}, true);
    species({{"A", {1, 0}, 10.0, 40.0, 5.0, 1.0},
             {"A+", {1, 1}, 200.0, 40.0, 5.0, 0.5},
             {"E-", {0, -1}, 0.0, 5.0, 4.968, 2.0}});
    assign_b({1.5, 0.0});
    at_point(Mode::GIVEN_TEMPERATURE, 1, 3000, 1, 23);
    auto& e = cs.eq;
    eqs::matrix_build(solver_of(cs));
    // Charge +0.5 - 2.0 is far from 0, yet nothing is rescaled.
    EXPECT_EQ(e.Y(3), 2.0f);
    EXPECT_EQ(e.Y(2), 0.5f);
    EXPECT_FLOAT_EQ(e.GASMASS, 10.0f * 1.5f);
}

TEST_F(EquilBuild, TheEntropyCheckDemandsAnotherIterationBeyond0002) {
    make(Mode::EXHAUST);
    auto& e = cs.eq;
    eqs::matrix_build(solver_of(cs));
    // The composition of the build holds B exactly (no correction step since).
    e.ICONV = Convergence::CONVERGED;
    e.S_CHAMBER = 0;
    eqs::entropy_check(solver_of(cs));
    const Real sbar = e.SBAR;
    for (double off : {0.0015, -0.0015, 0.0025, -0.0025}) {
        e.ICONV = Convergence::CONVERGED;
        e.S_CHAMBER = sbar + Real(off);
        eqs::entropy_check(solver_of(cs));
        EXPECT_EQ(e.ICONV, std::fabs(off) > 0.002 ? Convergence::ITERATE : Convergence::CONVERGED)
            << off;
    }
    // SBAR = R YBAR ln(YBAR/P) + sum Y (S - R ln Y).
    double s = phys::RGAS * e.YBAR * std::log(e.YBAR / e.P);
    for (int k = 1; k <= 3; ++k) s += e.Y(k) * (e.S(k) - phys::RGAS * std::log(e.Y(k)));
    EXPECT_NEAR(sbar, s, 1e-4 * s);
    // Chamber points do not test the entropy.
    e.MODE = Mode::ASSIGNED_ENTHALPY;
    e.ICONV = Convergence::CONVERGED;
    eqs::entropy_check(solver_of(cs));
    EXPECT_EQ(e.ICONV, Convergence::CONVERGED);
    // A composition off its gram-atoms is not converged either: the next
    // pass is a full one.
    e.Y(3) *= 1.01f;
    e.NPASS = 0;
    eqs::entropy_check(solver_of(cs));
    EXPECT_EQ(e.ICONV, Convergence::ITERATE);
    EXPECT_EQ(e.NPASS, 7);
}

// The potentials are solved for as offsets from PIREF: a reference near the
// potentials gives the same step (to rounding), X holds the potentials
// afterwards and they become the next reference; one that does not fit the
// composition (sums larger than with MU itself) is set aside for zero. MODE EXHAUST
// with the condensed species in solution.
TEST_F(EquilBuild, AReferencePotentialGivesTheSameStep) {
    struct Step {
        Array1<Real, cap::SPECIES> y;
        Array1<Real, cap::VARIABLES> x;
        Real to;
    };
    auto step = [&](Real ref_a, Real ref_b) {
        make(Mode::EXHAUST, true);
        auto& e = cs.eq;
        e.Y(4) = 0.3f; // A(S) in solution
        eqs::list_rebuild(solver_of(cs));
        e.PIREF(1) = ref_a;
        e.PIREF(2) = ref_b;
        eqs::matrix_build(solver_of(cs));
        SLE(cs.eq);
        e.TSET = true;
        e.ICONV = Convergence::CONVERGED;
        TOY(solver_of(cs));
        EXPECT_EQ(e.PIREF(1), e.X(e.IMOLES + 1));
        EXPECT_EQ(e.PIREF(2), e.X(e.IMOLES + 2));
        return Step{e.Y, e.X, e.TO};
    };
    const Step a = step(0, 0);
    const int im = cs.eq.IMOLES;
    const Real pa = a.x(im + 1), pb = a.x(im + 2);
    for (const auto& [ra, rb] : {std::pair{pa + 0.3f, pb - 0.2f}, std::pair{1e4f, -1e4f}}) {
        const Step b = step(ra, rb);
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(b.y(k), a.y(k), 2e-5 * a.y(k)) << k << " " << ra;
        for (int i = 1; i <= cs.eq.LV; ++i)
            EXPECT_NEAR(b.x(i), a.x(i), 1e-4 * (1 + std::fabs(a.x(i)))) << i << " " << ra;
        EXPECT_NEAR(b.to, a.to, 1e-3) << ra;
    }
    // The right-hand sides carry MU - a.PIREF: the element row of B and the
    // condensed row.
    make(Mode::EXHAUST, true);
    auto& e = cs.eq;
    e.Y(4) = 0.3f;
    eqs::list_rebuild(solver_of(cs));
    ASSERT_EQ(e.NKIN, 1);
    e.PIREF(1) = pa + 0.3f;
    e.PIREF(2) = pb - 0.2f;
    eqs::matrix_build(solver_of(cs));
    ASSERT_EQ(e.PIREF(1), pa + 0.3f);
    double smu = 0;
    for (int i = 1; i <= e.NGIN; ++i) {
        const int k = e.LIST(i);
        const double a_a = cs.thermo.SPECIES_ATOMS(k, 1);
        const double a_b = cs.thermo.SPECIES_ATOMS(k, 2);
        const double off = e.MU(k) - a_a * e.PIREF(1) - a_b * e.PIREF(2);
        EXPECT_NEAR(e.MUOFF(k), off, 1e-5) << k;
        smu += a_b * e.Y(k) * off;
    }
    EXPECT_NEAR(e.GMAT(e.IMOLES + 2, e.LB), e.B(2) + smu, 1e-5);
    EXPECT_NEAR(e.GMAT(e.IMOLES + 3, e.LB), e.GRT(4) - e.PIREF(1), 1e-5); // A(S): one A
    // A reference far off: written about zero.
    e.PIREF(1) = 1e4f;
    eqs::matrix_build(solver_of(cs));
    EXPECT_EQ(e.PIREF(1), 0.0f);
    EXPECT_EQ(e.PIREF(2), 0.0f);
    for (int i = 1; i <= e.NGIN; ++i) EXPECT_FLOAT_EQ(e.MUOFF(e.LIST(i)), e.MU(e.LIST(i)));
}

namespace {

// The correction step on a built system: X and the offset potentials MUOFF
// (MU with PIREF = 0) set by hand.
class EquilToy : public EquilBuild {
  protected:
    void ready(Mode mode, bool condensed = false) {
        make(mode, condensed);
        auto& e = cs.eq;
        eqs::matrix_build(solver_of(cs));
        e.X.fill(0);
        e.X(e.IMOLES) = 1;
        for (int i = 1; i <= e.NGIN; ++i) e.MUOFF(e.LIST(i)) = 0; // D = 1: no change
        e.TSET = true;
        e.ICONV = Convergence::CONVERGED;
    }
};

} // namespace

// A falling gas does not hold the step back: with D = -1 the straight step
// would take it to -1 times its amount; it keeps the whole step (LAMBDA 1)
// and falls on along its logarithm below 1 %, to 0.01 exp(-2 + 0.99).
TEST_F(EquilToy, AFallingGasDoesNotHoldTheStepBack) {
    ready(Mode::EXHAUST);
    auto& e = cs.eq;
    e.TOL = 1e-9f;
    e.MUOFF(1) = 2; // D = X(IMOLES) - MUOFF = -1
    const Real y1 = e.Y(1), y2 = e.Y(2);
    TOY(solver_of(cs));
    EXPECT_EQ(e.LAMBDA, 1.0f);
    EXPECT_NEAR(e.Y(1), 0.01 * std::exp(-2 + 0.99) * y1, 1e-5 * y1);
    EXPECT_EQ(e.Y(2), y2);
    EXPECT_EQ(e.DLNY(1), -1.0f);
    // Just above the 1 % point the straight step stands: D - 1 = -0.98.
    ready(Mode::EXHAUST);
    e.TOL = 1e-9f;
    e.MUOFF(1) = 0.98f;
    TOY(solver_of(cs));
    EXPECT_NEAR(e.Y(1), 0.02f * y1, 1e-5 * y1);
}

// A rising gas holds the step to LAMBDA (D - 1) = 2, a threefold rise, when it
// is more than 1E-8 of the gas moles; below that it does not.
TEST_F(EquilToy, ARiseIsHeldToThreefold) {
    for (const auto& [y, lambda] : {std::pair{1e-5f, 0.25f}, std::pair{1e-9f, 1.0f}}) {
        ready(Mode::EXHAUST);
        auto& e = cs.eq;
        e.TOL = 1e-12f;
        e.Y(1) = y;
        e.MUOFF(1) = -8; // D - 1 = 8
        TOY(solver_of(cs));
        EXPECT_FLOAT_EQ(e.LAMBDA, lambda) << y;
        EXPECT_NEAR(e.Y(1), y * (1 + 8 * lambda), 1e-4 * y);
    }
}

TEST_F(EquilToy, GasesAtOrBelow1EMinus30DoNotLimitTheStep) {
    ready(Mode::EXHAUST);
    auto& e = cs.eq;
    e.Y(1) = 1e-30f;
    e.MUOFF(1) = 50;
    TOY(solver_of(cs));
    EXPECT_EQ(e.LAMBDA, 1.0f);
    EXPECT_EQ(e.Y(1), 0.0f); // negative, below TOL: dropped
    EXPECT_EQ(e.NGIN, 2);
    EXPECT_EQ(e.LIST(1), 2);
}

TEST_F(EquilToy, ACondensedSpeciesThatRunsOutHalvesTheStepAndLeaves) {
    ready(Mode::EXHAUST, true);
    auto& e = cs.eq;
    ASSERT_EQ(e.NKIN, 1);
    e.Y(4) = 0.2f;
    e.X(e.IMOLES + 2 + 1) = -0.2f;
    TOY(solver_of(cs));
    EXPECT_FLOAT_EQ(e.LAMBDA, 0.5f);
    EXPECT_EQ(e.Y(4), 0.0f);
    EXPECT_EQ(e.NKIN, 0);
    EXPECT_EQ(e.NSIN, e.NGIN);
    EXPECT_EQ(e.ICONV, Convergence::ITERATE);
}

TEST_F(EquilToy, TheTemperatureStepIsHeldToNinePercent) {
    ready(Mode::EXHAUST);
    auto& e = cs.eq;
    e.X(e.ITEMP) = -400;
    TOY(solver_of(cs));
    EXPECT_FLOAT_EQ(e.TO, 2730.0f);
    EXPECT_FLOAT_EQ(e.X(e.ITEMP), -270.0f);
    EXPECT_EQ(e.ICONV, Convergence::ITERATE);
}

TEST_F(EquilToy, TheAreaRatioPressureStepIsHeldToHalfThePressure) {
    ready(Mode::AREA_RATIO);
    auto& e = cs.eq;
    e.P = 0.5f;
    e.X(1) = 0.4f;
    const Real y = e.Y(1);
    TOY(solver_of(cs));
    EXPECT_FLOAT_EQ(e.P, 0.75f);
    // The species move with the full 0.4 atm: D = 1 - 0.4/0.5.
    EXPECT_FLOAT_EQ(e.DLNY(1), 0.2f);
    EXPECT_FLOAT_EQ(e.LAMBDA, 1.0f);
    EXPECT_FLOAT_EQ(e.Y(1), 0.2f * y);
}

TEST_F(EquilToy, AnIonicGasStaysActiveDownTo1EMinus30) {
    elements({{"A", 10.0}}, true);
    species({{"A", {1, 0}, 10.0, 40.0, 5.0, 1.0},
             {"A2", {2, 0}, 10.0, 40.0, 5.0, 1e-5},
             {"A+", {1, 1}, 200.0, 40.0, 5.0, 1e-20},
             {"E-", {0, -1}, 0.0, 5.0, 4.968, 1e-20}});
    auto& e = cs.eq;
    e.TOL = 1e-4f;
    e.IMOLES = 1;
    e.ITEMP = 23;
    e.TO = 3000;
    e.RT2 = phys::RGAS * 3000 * 3000;
    eqs::gas_list_rebuild(solver_of(cs));
    eqs::list_rebuild(solver_of(cs));
    e.X.fill(0);
    e.X(1) = 1;
    for (int k = 1; k <= 4; ++k) e.MUOFF(k) = 0;
    e.NGIN = 4; // A2 in the list below the threshold
    for (int k = 1; k <= 4; ++k) e.LIST(k) = k;
    e.NSIN = 4;
    TOY(solver_of(cs));
    EXPECT_EQ(e.NGIN, 3);
    EXPECT_EQ(e.LIST(1), 1);
    EXPECT_EQ(e.LIST(2), 3);
    EXPECT_EQ(e.LIST(3), 4);
    EXPECT_EQ(e.Y(2), 0.0f);
    EXPECT_EQ(e.Y(3), 1e-20f);
}

TEST_F(EquilToy, AFixedTemperatureSlotStillMovesTheSpeciesButNotTO) {
    ready(Mode::GIVEN_TEMPERATURE);
    auto& e = cs.eq;
    e.X(23) = 50;
    TOY(solver_of(cs));
    EXPECT_EQ(e.TO, 3000.0f);
    EXPECT_EQ(e.X(23), 0.0f);
    // D = 1 + FT H with FT = 50/RT2.
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(e.DLNY(k), 1 + 50 / e.RT2 * e.H(k)) << k;
}

// A gas below 1E-4 of the gas moles need not have settled, unless the step
// predicts it to rise beyond that (one that entered at TOL far below its
// amount): YBAR = 2, floor 2E-4.
TEST_F(EquilToy, AGasOnItsWayUpIsNotSettled) {
    for (const auto& [dm1, settled] : {std::pair{0.5f, true}, std::pair{15.0f, false}}) {
        ready(Mode::EXHAUST);
        auto& e = cs.eq;
        ASSERT_NEAR(e.YBAR, 2.0f, 1e-5f);
        e.TOL = 1e-6f;
        e.Y(1) = 1e-5f;
        e.YLN(1) = std::log(1e-5f); // as the matrix build leaves it
        e.MUOFF(1) = -dm1;          // D - 1 = dm1
        e.XOLD.fill(0);
        TOY(solver_of(cs));
        EXPECT_EQ(e.ICONV, settled ? Convergence::CONVERGED : Convergence::ITERATE) << dm1;
        // The rise of D - 1 = 15 is held to LAMBDA (D - 1) = 2.
        EXPECT_NEAR(e.Y(1), 1e-5f * (1 + std::min(dm1, 2.0f)), 1e-9f);
    }
}

TEST_F(EquilToy, SmallCorrectionsOfASettledPointConverge) {
    ready(Mode::EXHAUST);
    auto& e = cs.eq;
    e.XOLD.fill(0);
    TOY(solver_of(cs));
    EXPECT_EQ(e.ICONV, Convergence::CONVERGED);
    // A potential that moved by 0.001 or more since the last step does not.
    e.ICONV = Convergence::CONVERGED;
    e.X(e.IMOLES + 1) = 0.001f;
    TOY(solver_of(cs));
    EXPECT_EQ(e.ICONV, Convergence::ITERATE);
    EXPECT_EQ(e.XOLD(e.IMOLES + 1), 0.001f);
    // Neither does an unsettled temperature.
    e.ICONV = Convergence::CONVERGED;
    e.TSET = false;
    TOY(solver_of(cs));
    EXPECT_EQ(e.ICONV, Convergence::ITERATE);
}
