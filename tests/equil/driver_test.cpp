// EQUIL as a whole: the start of a solution, the first chamber iterations
// after a selection, the iteration limit, the results column, the chamber
// save, the phase-rule flag, the capacities of the solution, the trace lines,
// and points whose numbers turn non-finite.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "equil/solver.hpp"
#include "fixture.hpp"
#include "perf/case_parts.hpp"
#include "state/physics.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

class EquilDriver : public EquilFixture {
  protected:
    // Mass ratio O/H of 6 in 100 g: 100/7 g of H gives B(1) = 14.17 gram-atoms and 600/7 g of O
    // gives B(2) = 5.357, so assign_b sets BMIN to 5.357. A test that wants another BMIN must set
    // it after this call.
    void water() {
        elements({{"H", 1.008}, {"O", 16.0}});
        species(hydrogen_oxygen());
        assign_b({100.0 / 7 / 1.008, 600.0 / 7 / 16.0});
    }
    // Solves one point and moves POINT on by one, so successive calls fill successive result
    // columns. The temperature is no unknown here, hence the zero in X(23). The composition is not
    // reset by this helper.
    void given_t(double t, double p) {
        auto& e = cs.eq;
        e.MODE = Mode::GIVEN_TEMPERATURE;
        e.TO = Real(t);
        e.P = Real(p);
        e.X(23) = 0;
        EQUIL(solver_of(cs));
    }
    // Call it after the last solve: finish() closes off the output before FORT.3 is read. It holds
    // lines only when REPORT_UNIT was set to REPORT_FILE beforehand.
    std::vector<std::string> report_file() {
        io_->finish();
        std::ifstream in(dir_ / "FORT.3");
        std::vector<std::string> out;
        std::string l;
        while (std::getline(in, l)) out.push_back(l);
        return out;
    }
};

} // namespace

TEST_F(EquilDriver, TraceLinesOfAPass) {
    water();
    cs.run.DEBUG_PRINT = true;
    cs.run.REPORT_UNIT = unit::REPORT_FILE;
    given_t(3000, 68);
    const auto l = report_file();
    ASSERT_GT(l.size(), 20u);
    EXPECT_EQ(l[0], "1ITER=  0 TOL=0.000100 TOLMAX=0.000100 TOLT=0.000110");
    EXPECT_EQ(l[1], "    0.000000    0.000000    0.000000 ");
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3], "          NGIN =      6   NKIN =      0   NSIN =      6");
    EXPECT_EQ(l[4], "");
    EXPECT_EQ(l[5], "     IMPLE =    3 LV =    3 LB =    4 IRE =    0");
    // These are sums over the starting estimates of hydrogen_oxygen(): YBAR = 0.1 + 0.1 + 1.0 + 3
    // x 0.01 = 1.23, and CBAR = 0.86 + 0.91 + 12.5 + 0.0497 + 0.05 + 0.087 = 14.457.
    EXPECT_EQ(l[6], " TO= 3000.  YBAR=1.2300  HBAR= -17528.480  CBAR=14.457");
    EXPECT_EQ(l[7], "0NAME            Y      YLN   C       H       S    HS OR U");
    EXPECT_EQ(l[8], " H2        0.1000 -2.3026  8.6000  23236. 51.0634-20.0880    0.0000");
    EXPECT_EQ(l[14], " ARRAY");
    EXPECT_EQ(l[15], "    0.000000    2.220000    1.220000  -42.685558 ");
    EXPECT_EQ(l[18], "          TOY");
    EXPECT_EQ(l[19], "1ITER=  1 TOL=0.000100 TOLMAX=0.000100 TOLT=0.000100");
    EXPECT_EQ(l[20], "    5.452142   -8.472291  -19.571371 ");
}

TEST_F(EquilDriver, TheTraceThresholdFollowsTheSmallestElement) {
    water();
    cs.run.DEBUG_PRINT = true;
    cs.run.REPORT_UNIT = unit::REPORT_FILE;
    // Set after water(), which would overwrite it. A tenth of 0.0005 gives the 0.00005 expected
    // below, whereas the 5.357 of water() leaves the threshold at 0.0001.
    cs.eq.BMIN = 0.0005f;
    given_t(3000, 68);
    EXPECT_EQ(report_file()[0], "1ITER=  0 TOL=0.000050 TOLMAX=0.000050 TOLT=0.000055");
    EXPECT_FLOAT_EQ(cs.eq.TOLMAX, 0.00005f);
}

TEST_F(EquilDriver, CondensedCandidatesAndTheirPairsInTheCorrectionTrace) {
    elements({{"C", 12.011}, {"O", 16.0}});
    species(
        {{"CO", {1, 1}, -26.417, 47.214, 8.3, 0.1}, {"CO2", {1, 2}, -94.051, 51.072, 13.5, 0.1}},
        {{"C(GR)", {1, 0}, 0.0, 1.372, 5.0, 0.01}});
    // Four gram-atoms of O can bind at most four of C, as CO, so at least one of the five must
    // stay as graphite and the condensed species takes part in the corrections.
    assign_b({5.0, 4.0});
    cs.run.DEBUG_PRINT = true;
    cs.run.REPORT_UNIT = unit::REPORT_FILE;
    given_t(1000, 1);
    const auto l = report_file();
    size_t toy = 0;
    while (toy < l.size() && l[toy] != "          TOY") ++toy;
    // Guards the index below: if the heading was never printed, toy equals the size and the test
    // stops here.
    ASSERT_LT(toy + 1, l.size());
    EXPECT_EQ(l[toy + 1].substr(0, 6), " C(GR=");
    EXPECT_EQ(l[toy + 1].size(), 15u); // one pair: 1X,A4,'=',F8.5, then the 1X of the next
}

TEST_F(EquilDriver, AfterASelectionTheFirstChamberIterationHoldsTheTemperature) {
    for (bool fresh : {true, false}) {
        // Each case needs untouched estimates, because EQUIL changes them. The framework also runs
        // SetUp before the body and TearDown after it, so both must bear being repeated.
        SetUp();
        water();
        auto& e = cs.eq;
        // Has to follow SetUp, which puts ITMAX back to 50.
        cs.input.ITMAX = 0;
        e.MODE = Mode::ASSIGNED_ENTHALPY;
        e.P = 68;
        e.TO = 3500;
        e.H_ASSIGNED = 0;
        e.SPECIES_SELECTED_FLAG = fresh;
        e.X(1) = 10;
        e.X(23) = 10;
        EQUIL(solver_of(cs));
        // ITMAX = 0: one iteration, and the point counts as not converged.
        EXPECT_EQ(cs.report.RESULT_ITERATIONS(1), 1);
        if (fresh) {
            EXPECT_EQ(e.TO, 3500.0f);
            // IMOLES is the slot of the gas-moles unknown, and the element potentials follow it.
            // With the temperature held it is 1; once the temperature is solved for as well it
            // moves to 2, so the potentials start at X(3).
            EXPECT_EQ(e.IMOLES, 1);
        } else {
            EXPECT_NE(e.TO, 3500.0f);
            EXPECT_EQ(e.IMOLES, 2);
        }
        TearDown();
    }
}

TEST_F(EquilDriver, TheResultsColumnOfAGivenTemperaturePoint) {
    water();
    auto& rp = cs.report;
    rp.POINT = 2;
    // An impossible mole fraction as a marker: here the solve must overwrite it, while the
    // number-density case below must leave its own marker alone.
    rp.RESULT_MOLE_FRACTION(1, 3) = -7;
    given_t(3000, 68);
    const auto& e = cs.eq;
    ASSERT_EQ(rp.POINT, 3);
    expect_converged_point();
    EXPECT_FLOAT_EQ(rp.RESULT(1, 3), 68 * phys::PSIA_PER_ATM);
    EXPECT_EQ(rp.RESULT(2, 3), 0.0f);
    EXPECT_EQ(rp.RESULT(3, 3), 3000.0f);
    EXPECT_FLOAT_EQ(rp.RESULT(4, 3), 100 / e.YTOT);
    EXPECT_EQ(rp.RESULT(5, 3), e.YBAR);
    // Heat capacity ratio Cp/(Cp - nR), both terms per 100 g. With CBAR = 14.457 and YBAR = 1.23
    // it would be 14.457/(14.457 - 2.444), about 1.20.
    EXPECT_FLOAT_EQ(rp.RESULT(6, 3), e.CBAR / (e.CBAR - e.YBAR * phys::RGAS));
    EXPECT_EQ(rp.RESULT(7, 3), e.SBAR);
    EXPECT_FLOAT_EQ(rp.RESULT(8, 3), e.HBAR / 1000);
    EXPECT_FLOAT_EQ(rp.RESULT(9, 3), e.GASMASS / e.YBAR);
    EXPECT_FLOAT_EQ(rp.RESULT(10, 3), rp.RESULT(1, 3) / (e.TO * 0.193f * e.YBAR));
    // Density in g/cm3: 100 g over the volume YBAR R TO / P, with R = 82.057 cm3 atm/(mol K),
    // which leaves 0.82057 once the 100 is divided out.
    EXPECT_FLOAT_EQ(rp.RESULT(14, 3), e.P / (e.YBAR * e.TO * 0.82057f));
    EXPECT_EQ(rp.RESULT_LABEL1(3), Word("    "));
    EXPECT_EQ(rp.RESULT_LABEL2(3), Word("    "));
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(rp.RESULT_SPECIES(k, 3), e.Y(k));
        EXPECT_FLOAT_EQ(rp.RESULT_MOLE_FRACTION(k, 3), e.Y(k) / e.YBAR);
    }
    // Number densities: species per unit volume, and the mole fractions of
    // the column are left as they were.
    cs.run.NUMBER_DENSITY_OPTION = true;
    rp.POINT = 3;
    rp.RESULT_MOLE_FRACTION(1, 4) = -7;
    given_t(3000, 68);
    // Y is in moles per 100 g, so the factor is Avogadro's number divided by 100; times the
    // density of row 14 it gives particles per cm3.
    for (int k = 1; k <= 6; ++k)
        EXPECT_FLOAT_EQ(rp.RESULT_SPECIES(k, 4), e.Y(k) * rp.RESULT(14, 4) * 6.02214E21f);
    EXPECT_EQ(rp.RESULT_MOLE_FRACTION(1, 4), -7.0f);
}

TEST_F(EquilDriver, ChamberSaveAndKeepChamber) {
    water();
    auto& e = cs.eq;
    given_t(3000, 68);
    EXPECT_EQ(e.T_CHAMBER, 3000.0f);
    EXPECT_EQ(e.P_CHAMBER, 68.0f);
    EXPECT_EQ(e.H_CHAMBER, e.HBAR);
    EXPECT_EQ(e.S_CHAMBER, e.SBAR);
    EXPECT_EQ(e.YBAR_CHAMBER, e.YBAR);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(e.Y_CHAMBER(k), e.Y(k));
    // Both chamber modes keep their own sum R Y ln Y for a frozen expansion.
    double sumnln = 0;
    // LIST maps a place in the active list to a species number, and its first NGIN places are the
    // gases.
    for (int i = 1; i <= e.NGIN; ++i) sumnln += phys::RGAS * e.Y(e.LIST(i)) * e.YLN(e.LIST(i));
    EXPECT_NEAR(e.SUMNLN_CHAMBER, sumnln, 1e-5 * std::fabs(sumnln));
    const Real h2o = e.Y_CHAMBER(3);
    // From here a solve may still move the saved temperature, 3000 to 2500, but not the saved
    // composition.
    e.KEEP_CHAMBER = true;
    given_t(2500, 68);
    EXPECT_EQ(e.T_CHAMBER, 2500.0f);
    EXPECT_EQ(e.Y_CHAMBER(3), h2o);
    // Shows that the composition really changed between the two solves; without this the unchanged
    // Y_CHAMBER would prove nothing.
    EXPECT_NE(e.Y(3), h2o);
}

TEST_F(EquilDriver, AFrozenExpansionFromAGivenTemperatureChamberHoldsItsEntropy) {
    water();
    auto& e = cs.eq;
    given_t(3000, 68);
    const Real s_ch = e.S_CHAMBER;
    e.MODE = Mode::FROZEN;
    e.P = 1;
    e.TO = 2000;
    EQUIL(solver_of(cs));
    ASSERT_LE(cs.report.RESULT_ITERATIONS(2), cs.input.ITMAX);
    // The composition is fixed, so at a given pressure entropy varies with temperature alone. The
    // search may stop 5 K off, which shifts S by CBAR ln((TO+5)/TO): for a CBAR of 14.457 at 2000
    // K, about 0.036.
    EXPECT_NEAR(mix_s(), s_ch, e.CBAR * std::log((e.TO + 5) / e.TO) + 1e-3);
}

TEST_F(EquilDriver, AnExpansionAboveTheChamberEnthalpyGetsTheSmallestImpulse) {
    water();
    auto& e = cs.eq;
    given_t(3000, 68);
    // Puts the chamber far below the point, so the enthalpy drop H_CHAMBER - HBAR is negative and
    // has no square root. The impulse then comes from a drop of 0.001: 0.933 sqrt(0.001) = 0.0295.
    e.H_CHAMBER = e.HBAR - 1e6f;
    e.MODE = Mode::EXHAUST;
    e.P = 34;
    e.X(1) = 10;
    EQUIL(solver_of(cs));
    EXPECT_FLOAT_EQ(e.ISP, 0.933f * std::sqrt(0.001f));
    EXPECT_EQ(cs.report.RESULT(2, 2), e.ISP);
}

// Calls phase_rule directly on hand-set lists. CLIST holds species numbers: gas A is 1, so A(S) is
// 2, A(L) is 3 and AB(S) is 4.
TEST_F(EquilDriver, PhaseRuleFlag) {
    elements({{"A", 10.0}, {"B", 20.0}});
    species({{"A", {1, 0}, 0, 40, 5}},
            {{"A(S)", {1, 0}, -5, 8, 6}, {"A(L)", {1, 0}, -3, 10, 7}, {"AB(S)", {1, 1}, -9, 9, 9}});
    auto& e = cs.eq;
    e.PHASE_FLAG = false;
    e.NKIN = 0;
    eqs::phase_rule(solver_of(cs));
    EXPECT_FALSE(e.PHASE_FLAG);
    e.NKIN = 1;
    e.CLIST(1) = 2;
    eqs::phase_rule(solver_of(cs));
    EXPECT_FALSE(e.PHASE_FLAG);
    // Liquid and solid of one substance: identical atoms.
    e.NKIN = 2;
    e.CLIST(1) = 2;
    e.CLIST(2) = 3;
    eqs::phase_rule(solver_of(cs));
    EXPECT_TRUE(e.PHASE_FLAG);
    // PHASE_FLAG_PREV is the flag as it stood before the call: still false here, true after the
    // next one.
    EXPECT_FALSE(e.PHASE_FLAG_PREV);
    // As many condensed species as elements.
    e.CLIST(2) = 4;
    eqs::phase_rule(solver_of(cs));
    EXPECT_TRUE(e.PHASE_FLAG);
    EXPECT_TRUE(e.PHASE_FLAG_PREV);
}

TEST_F(EquilDriver, APointWhoseNumbersTurnNonFiniteIsNotConverged) {
    water();
    given_t(3000, 0); // no pressure: ln(P/YBAR) is not finite
    const auto& rp = cs.report;
    // An iteration count above ITMAX is how a column is marked as not converged. Its entries must
    // be finite all the same.
    EXPECT_GT(rp.RESULT_ITERATIONS(1), cs.input.ITMAX);
    for (int r : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14})
        EXPECT_TRUE(std::isfinite(rp.RESULT(r, 1))) << r;
    for (int k = 1; k <= 6; ++k) {
        EXPECT_TRUE(std::isfinite(rp.RESULT_SPECIES(k, 1)));
        EXPECT_TRUE(std::isfinite(rp.RESULT_MOLE_FRACTION(k, 1)));
    }
}

TEST_F(EquilDriver, ACondensedSpeciesBeyondTheTablesIsHeldOutWithOneLine) {
    // 1 element: the 21st condensed species in solution exceeds 20.
    elements({{"A", 10.0}});
    std::vector<std::string> names;
    // All names are stored before any c_str() is taken below, because ConstCp keeps only the
    // pointer and a growing vector would move the strings.
    for (int i = 1; i <= 22; ++i) names.push_back((i < 10 ? "S0" : "S") + std::to_string(i));
    std::vector<ConstCp> cond;
    for (int i = 1; i <= 22; ++i)
        cond.push_back({names[size_t(i - 1)].c_str(), {1}, 40.0 + i, 10.0, 6.0, 0.01});
    species({{"A", {1}, 30.0, 40.0, 5.0, 1.0}, {"A2", {2}, 0.0, 50.0, 8.0, 1.0}}, cond);
    assign_b({5.0});
    cs.run.REPORT_UNIT = unit::REPORT_FILE;
    given_t(2000, 1);
    expect_converged_point();
    const auto l = report_file();
    int held = 0;
    for (const auto& s : l)
        if (s.find("HELD OUT") != std::string::npos) ++held;
    // Of 22 condensed species 20 find a place, leaving S21 and S22. A count of exactly two also
    // shows that neither line is repeated in later iterations.
    EXPECT_EQ(held, 2);
    EXPECT_NE(std::find(l.begin(), l.end(),
                        " CONDENSED SPECIES S21      HELD OUT: 20 ALREADY IN SOLUTION"),
              l.end())
        << l.size();
    EXPECT_NE(std::find(l.begin(), l.end(),
                        " CONDENSED SPECIES S22      HELD OUT: 20 ALREADY IN SOLUTION"),
              l.end());
    EXPECT_LE(cs.eq.NKIN, 20);
}

TEST_F(EquilDriver, ACondensedSpeciesBeyondTwentyThreeVariablesIsHeldOut) {
    // 2 elements at a given temperature (slot 23 spare): 1 + 2 + 19 = 22.
    elements({{"A", 10.0}, {"B", 20.0}});
    std::vector<std::string> names;
    for (int i = 1; i <= 21; ++i) names.push_back((i < 10 ? "S0" : "S") + std::to_string(i));
    std::vector<ConstCp> cond;
    for (int i = 1; i <= 21; ++i)
        cond.push_back({names[size_t(i - 1)].c_str(), {1, 0}, 40.0 + i, 10.0, 6.0, 0.01});
    species({{"A", {1, 0}, 30.0, 40.0, 5.0, 1.0},
             {"B", {0, 1}, 30.0, 40.0, 5.0, 1.0},
             {"AB", {1, 1}, -20.0, 50.0, 8.0, 1.0}},
            cond);
    assign_b({5.0, 3.0});
    cs.run.REPORT_UNIT = unit::REPORT_FILE;
    given_t(2000, 1);
    expect_converged_point();
    const auto l = report_file();
    EXPECT_NE(std::find(l.begin(), l.end(),
                        " CONDENSED SPECIES S20      HELD OUT: MORE THAN 22 VARIABLES"),
              l.end())
        << l.size();
    EXPECT_NE(std::find(l.begin(), l.end(),
                        " CONDENSED SPECIES S21      HELD OUT: MORE THAN 22 VARIABLES"),
              l.end());
}

TEST_F(EquilDriver, AFavourableCandidateFindingNoPlaceIsHeldOutOnceThenLeftOut) {
    // Two elements at a given temperature: 1 + 2 + 19 condensed species fill
    // the 22 places; the 20th, S20, is the one candidate the scan finds.
    elements({{"A", 10.0}, {"B", 20.0}});
    std::vector<std::string> names;
    for (int i = 1; i <= 20; ++i) names.push_back((i < 10 ? "S0" : "S") + std::to_string(i));
    std::vector<ConstCp> cond;
    for (int i = 1; i <= 19; ++i)
        cond.push_back({names[size_t(i - 1)].c_str(), {1, 0}, 40.0 + i, 10.0, 6.0, 0.01});
    // The starting amount of zero keeps S20 off the first list, while the other nineteen start at
    // 0.01 and occupy all the places.
    cond.push_back({"S20", {1, 0}, -60.0, 10.0, 6.0, 0.0});
    species({{"A", {1, 0}, 30.0, 40.0, 5.0, 1.0}, {"B", {0, 1}, 0.0, 40.0, 5.0, 1.0}}, cond);
    assign_b({5.0, 3.0});
    cs.run.REPORT_UNIT = unit::REPORT_FILE;
    auto& e = cs.eq;
    // The state is set by hand because SETUP1 is called directly, without EQUIL. IMOLES = 1 and
    // ITEMP = 23 are the slots of a given-temperature point.
    e.MODE = Mode::GIVEN_TEMPERATURE;
    e.IMOLES = 1;
    e.ITEMP = 23;
    e.TO = e.TLAST = e.TBUILD = 2000;
    e.P = 1;
    e.TOL = e.TOLMAX = 1e-4f;
    e.TSET = true;
    e.ITER = 2;
    eqs::gas_list_rebuild(solver_of(cs));
    eqs::list_rebuild(solver_of(cs));
    ASSERT_EQ(e.LV, 22);
    const int s20 = 2 + 20;
    for (int pass = 1; pass <= 2; ++pass) {
        // A condensed species is favourable when its G/RT lies below the sum of its element
        // potentials, here 0. At 2000 K S20 has about -12.5 - 10.8 = -23.3, while S01 has 12.9 -
        // 10.8 = 2.1.
        e.X.fill(0); // pi_A = 0: only S20 lowers the free energy
        e.ICONV = Convergence::ITERATE;
        e.NPASS = 7; // a full pass
        SETUP1(solver_of(cs));
        ASSERT_EQ(e.IMPLE, imple::ALL_SPECIES);
        EXPECT_EQ(e.Y(s20), 0.0f) << pass;
        EXPECT_EQ(e.NKIN, 19);
        // Held out the first time with a confirmation made a full pass
        // (NRAISE 2); the second time the point goes on without it.
        EXPECT_EQ(e.NRAISE, pass == 1 ? 2 : 0) << pass;
    }
    const auto l = report_file();
    // Two passes, one line: the second pass must skip S20 silently, or the point would be held
    // back again each time.
    EXPECT_EQ(std::count(l.begin(), l.end(),
                         " CONDENSED SPECIES S20      HELD OUT: MORE THAN 22 VARIABLES"),
              1);
}
