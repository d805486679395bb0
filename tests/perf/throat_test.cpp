// The throat of aluminised propellants whose throat lies at the onset of the
// alumina melting plateau (about 2327 K), where the area per unit mass flow
// has a corner: whatever the sonic estimate does (settles on the plateau, or
// the phase-rule flag changes back and forth), the throat found is the least
// ATHROAT point of the isentrope, within 0.3 % of the pressure a direct scan
// of that isentrope finds. The cases move the start: the example, other
// chamber pressures and compositions next to it. With the sonic estimate
// alone the example stopped at 613 psia (least area at 617), 950 psia at 581
// (605), 59/18/23 at 608 (634).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "../equil/fixture.hpp"
#include "equil/equil.hpp"
#include "perf/case_parts.hpp"
#include "perf/nozzle.hpp"
#include "perf/run_fixture.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"

using namespace kalp;
using kalp::testing::RunResult;

namespace {

struct PlateauCase {
    const char* name;
    const char* weights; // AP, Al, HTPB
    const char* chamber; // psia
};

void PrintTo(const PlateauCase& c, std::ostream* os) {
    *os << c.name;
}

class PlateauThroat : public kalp::testing::WholeRun,
                      public ::testing::WithParamInterface<PlateauCase> {
  protected:
    // Pressure (psia) of least ATHROAT on the chamber's isentrope, scanned in
    // steps of 0.05 % from 3 % above `psia` to 3 % below. Every scan point
    // starts from one state, solved 8 % above the range, so that none is
    // accepted after a single correction step (whose sums would be those of
    // its start).
    static double least_area_pressure(double psia) {
        auto& e = cs.eq;
        auto& rp = cs.report;
        auto solve = [&](double p) {
            e.MODE = Mode::THROAT;
            e.P = static_cast<Real>(p / phys::PSIA_PER_ATM);
            e.X(1) = 10.0f;
            rp.POINT = 1;
            EQUIL(solver_of(cs));
            EXPECT_LE(rp.RESULT_ITERATIONS(2), cs.input.ITMAX) << p;
            EXPECT_GT(rp.RESULT_ITERATIONS(2), 1) << p;
            return e.ATHROAT;
        };
        solve(1.08 * psia);
        const EquilState start = e;
        double best_p = 0;
        Real best = 0;
        for (int i = 60; i >= -60; --i) {
            e = start;
            const double p = psia * (1 + 0.0005 * i);
            const Real a = solve(p);
            if (best_p == 0 || a < best) {
                best = a;
                best_p = p;
            }
        }
        return best_p;
    }
};

TEST_P(PlateauThroat, IsTheLeastAreaPointOfTheIsentrope) {
    const PlateauCase& c = GetParam();
    const std::string in = "1\nLIB\n\nAP\n-70.69,1.95\nN ,1.,H ,4.,CL,1.,O ,4.,\nAL\n0.,2.70\n"
                           "AL,1.,\nHTPB\n1.2,.922\nC ,7.3165,H ,10.336,O ,.1063,\n*\nWTS\n" +
                           std::string(c.weights) + "\n0\nCHP\n" + c.chamber + "\n0\nXEQ\nEND\n";
    const RunResult r = run(in);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.perf.SET_STATUS, set_status::SETTLED);
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 2u);
    const double throat = cols[1].p;
    const double least = least_area_pressure(throat);
    EXPECT_NEAR(throat, least, 0.003 * least) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlateauThroat,
                         ::testing::Values(PlateauCase{"Example", "60.,18.,22.", "1000."},
                                           PlateauCase{"Chamber950", "60.,18.,22.", "950."},
                                           PlateauCase{"Chamber1050", "60.,18.,22.", "1050."},
                                           PlateauCase{"Chamber1100", "60.,18.,22.", "1100."},
                                           PlateauCase{"MoreBinder", "59.,18.,23.", "1000."},
                                           PlateauCase{"LessBinder", "61.,18.,21.", "1000."},
                                           PlateauCase{"HalfAPercentMoreBinder", "59.5,18.,22.5",
                                                       "1000."}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// A throat search that does not settle keeps its last trial as the throat,
// marks the formulation on the tape ("*") and says so on the report and the
// console, a problem counted for the run's exit status. The gas is N2 of
// constant heat capacity, on a store of the test's own; a tolerance no trial
// can meet (below zero) stands for a search that does not settle.
class UnsettledThroat : public test::EquilFixture {
  protected:
    void SetUp() override {
        own_store();
        EquilFixture::SetUp();
        elements({{"N", 14.0067}});
        species({{"N2", {2}, 0.0, 45.77, 7.0, 1.0}});
        assign_b({100 / 14.0067});
        store().run.REPORT_UNIT = unit::REPORT_FILE;
        store().perf.FORMULATION_INDEX = 3;
        auto& e = store().eq;
        e.MODE = Mode::ASSIGNED_ENTHALPY;
        e.H_ASSIGNED = 50000; // cal per 100 g above the gas at 298.15 K
        e.P = 1000 / phys::PSIA_PER_ATM;
        e.TO = 3000;
        e.SPECIES_SELECTED_FLAG = true;
        store().report.POINT = 0;
        solve_point(solver_of(store()), store().perf);
        e.SPECIES_SELECTED_FLAG = false; // as the case driver leaves it after a chamber
        console_.str("");
    }
};

TEST_F(UnsettledThroat, SaysSoAndCountsAProblem) {
    struct Case {
        const char* name;
        Real tolerance; // atm
        bool settles;
    } cases[] = {{"settles", 0.01f, true}, {"does not settle", -1.0f, false}};
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        store().run.PRESSURE_TOLERANCE = c.tolerance;
        solve_throat(solver_of(store()), store().input, store().perf);
        EXPECT_EQ(cs.run.PROBLEM_COUNT, 0); // the case store untouched
        ASSERT_EQ(store().report.POINT, 2) << c.name;
        const Real psia = store().report.RESULT(result_row::PRESSURE, 2);
        EXPECT_NEAR(psia, 1000 * std::pow(2 / (1.4 + 1), 1.4 / 0.4), 0.01 * 1000) << c.name;
        EXPECT_EQ(store().perf.SET_STATUS,
                  c.settles ? set_status::SETTLED : set_status::THROAT_UNSETTLED)
            << c.name;
        EXPECT_EQ(store().run.PROBLEM_COUNT, c.settles ? 0 : 1) << c.name;
        char line[120];
        std::snprintf(line, sizeof line,
                      " FORMULATION  3: THE THROAT SEARCH DID NOT SETTLE; THE THROAT COLUMN "
                      "HOLDS ITS TRIAL AT%12.3f PSIA.",
                      double(psia));
        int on_report = 0;
        for (const auto& l : report()) on_report += l == line;
        EXPECT_EQ(on_report, c.settles ? 0 : 1) << c.name;
        EXPECT_EQ(console_.str().find(line + 1) != std::string::npos, !c.settles) << c.name;
    }
}

// Under PAN each throat trial prints its page from the block and species table
// the search was given: the chamber and the trial, N2 in both.
TEST_F(UnsettledThroat, TracePagesUnderPanPrintTheBlockGiven) {
    store().run.DEBUG_PRINT = true;
    solve_throat(solver_of(store()), store().input, store().perf);
    int pages = 0, fractions = 0;
    for (const auto& l : report()) {
        pages += l == " MOLES/100 GRAM";
        fractions += l == " N2                  1.000000      1.000000";
    }
    EXPECT_GE(pages, 2);
    EXPECT_EQ(fractions, pages);
    EXPECT_EQ(store().report.POINT, 2); // the pages keep the block's columns
}

} // namespace

namespace {

// The c* of a formulation does not depend on the formulation solved before it
// in the run (whose solution the chamber and the throat trials start from):
// LOX/RP-1 after another mixture ratio and alone, within 0.005 %. The throat
// trial accepted after a single correction step carried the enthalpy of the
// composition it started from, and c* moved by up to 0.06 % with the
// formulation before (these three by 0.058, 0.052 and 0.037 %).
using CstarAlone = kalp::testing::WholeRun;

TEST_F(CstarAlone, AfterAnotherFormulation) {
    struct Case {
        const char* before;
        const char* formulation; // O2(L), RP-1 by weight
        const char* chamber;     // psia
    } cases[] = {{"64.285714,35.714286", "77.528090,22.471910", "1000."},
                 {"73.684211,26.315789", "76.744186,23.255814", "1000."},
                 {"64.285714,35.714286", "69.230769,30.769231", "300."}};
    const std::string lib = "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nRP-1\n-5.430,.773\n"
                            "C ,1.,H ,1.9423,\n*\nWTS\n";
    for (const Case& c : cases) {
        const std::string tail =
            std::string("0\nEXP\n14.696\n0\nCHP\n") + c.chamber + "\n0\nXEQ\nEND\n";
        const RunResult two = run(lib + c.before + "\n" + c.formulation + "\n" + tail);
        const RunResult one = run(lib + c.formulation + "\n" + tail);
        ASSERT_EQ(two.status, 0) << two.diagnostics;
        ASSERT_EQ(one.status, 0) << one.diagnostics;
        ASSERT_EQ(two.cstar().size(), 2u);
        ASSERT_EQ(one.cstar().size(), 1u);
        EXPECT_NEAR(two.cstar()[1], one.cstar()[0], 5e-5 * one.cstar()[0])
            << c.before << " then " << c.formulation;
    }
}

} // namespace
