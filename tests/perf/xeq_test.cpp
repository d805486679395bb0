// The case driver end to end, as a user runs it: answer files in, the report's
// pages, columns, run-date lines and messages out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "equil/equil.hpp"
#include "perf/case_parts.hpp"
#include "perf/run_fixture.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"

using namespace kalp;
using kalp::testing::Column;
using kalp::testing::RunResult;

namespace {

const std::string LOX_LH2 =
    "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n-2.154,.07085\nH ,2.,\n*\n"
    "WTS\n85.714286,14.285714\n0\n";
const std::string BANNER_IN = "KALP IS NOW EXECUTING";
const std::string BANNER_OUT = "KALP IS THROUGH EXECUTING AND IS READY FOR ANOTHER CASE";
const std::string RUN_DATE = "     COMPUTER RUN DATE";

std::string list(const std::string& word, std::initializer_list<const char*> values) {
    std::string s = word + "\n";
    for (const char* v : values) s += std::string(v) + "\n";
    return s + "0\n";
}

class Driver : public kalp::testing::WholeRun {};

// Defaults (1000 psia, no exhaust): chamber and throat, the c* line first.
TEST_F(Driver, DefaultsGiveChamberAndThroatWithTheCstarLineFirst) {
    const RunResult r = run(LOX_LH2 + "XEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].label, "CHAMBER");
    EXPECT_EQ(cols[1].label, "THR(SHF)");
    EXPECT_DOUBLE_EQ(cols[0].p, 1000.0);
    const int cstar = r.find("                 CSTAR (FT/SEC)=");
    ASSERT_GE(cstar, 0);
    EXPECT_LT(cstar, r.find("                       CHAMBER"));
    EXPECT_NE(r.console.find(BANNER_IN), std::string::npos);
    EXPECT_NE(r.console.find(BANNER_OUT), std::string::npos);
}

// Five exhaust pressures: one page of six, the run-date line, a page of one.
TEST_F(Driver, SevenColumnsMakeTwoPagesWithARunDateLineBetween) {
    const RunResult r =
        run(LOX_LH2 + list("EXP", {"500.", "200.", "100.", "50.", "14.696"}) + "XEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 7u);
    EXPECT_EQ(cols[6].label, "EXH(SHF)");
    EXPECT_NEAR(cols[6].p, phys::PSIA_PER_ATM, 0.001);
    const int first = r.find(" PRESSURE(PSIA)");
    const int second = r.find(" PRESSURE(PSIA)", first + 1);
    ASSERT_GT(second, first);
    const int seconds = r.find(std::string(50, ' ') + "SECONDS = ", first);
    ASSERT_GT(seconds, first);
    EXPECT_EQ(r.report[static_cast<std::size_t>(seconds + 1)].rfind(RUN_DATE, 0), 0u);
    EXPECT_LT(seconds, second);
}

// Given temperatures without expansion: every temperature in one pass, one
// propellant table, the temperature loop stops after it.
TEST_F(Driver, GivenTemperaturesAreSolvedInOnePass) {
    const RunResult r = run(LOX_LH2 + list("TEM", {"2000.", "2500.", "3000."}) + "XEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cols[static_cast<std::size_t>(i)].label, "");
        EXPECT_NEAR(cols[static_cast<std::size_t>(i)].t, 2000.0 + 500.0 * i, 0.001);
    }
    EXPECT_EQ(r.count("  PROPELLANT     HF"), 1);
    EXPECT_EQ(r.cstar().size(), 0u);
}

// Detonation temperatures beside given temperatures: the given temperatures
// are solved, their page with its rows, and a note says the detonation is not
// run.
TEST_F(Driver, DetonationBesideGivenTemperaturesIsNamedAndNotRun) {
    const RunResult r =
        run(LOX_LH2 + list("TEM", {"2000.", "2500."}) + list("DET", {"298."}) + "XEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const std::string note = " NOTE: PRODUCT TEMPERATURES ARE GIVEN (TEM): THE CASE SOLVES THEM, "
                             "AND THE DETONATION (DET) IS NOT RUN.";
    EXPECT_EQ(r.count(note), 1);
    EXPECT_NE(r.console.find(note.substr(1)), std::string::npos);
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_NEAR(cols[1].t, 2500.0, 0.001);
    EXPECT_EQ(r.count("UNBURNED GAS PARAMETERS"), 0);
}

// A given temperature with an exhaust pressure expands from that state, once
// per temperature.
TEST_F(Driver, GivenTemperatureWithExpansionRunsTheNozzlePerTemperature) {
    const RunResult r =
        run(LOX_LH2 + list("TEM", {"3000.", "2500."}) + list("EXP", {"14.696"}) + "XEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_NEAR(cols[0].t, 3000.0, 0.001);
    EXPECT_EQ(cols[1].label, "THR(SHF)");
    EXPECT_NEAR(cols[3].t, 2500.0, 0.001);
    EXPECT_LT(cols[2].t, cols[1].t);
}

// NTH: no throat, no c* line, no area-ratio points; the exhaust starts from
// the chamber.
TEST_F(Driver, NoThroatSkipsTheAreaRatios) {
    const RunResult r =
        run(LOX_LH2 + "NTH\n" + list("EPS", {"10."}) + list("EXP", {"14.696"}) + "XEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].label, "CHAMBER");
    EXPECT_EQ(cols[1].label, "EXH(SHF)");
    EXPECT_EQ(r.cstar().size(), 0u);
}

// 3 exhaust pressures, 2 area ratios and the frozen points: 2 + 3 + 2 + 5 = 12
// columns on two pages; the frozen points repeat every expansion pressure, the
// ones found for the area ratios included.
TEST_F(Driver, TwelveColumnsWithFrozenPoints) {
    const RunResult r = run(LOX_LH2 + list("EXP", {"100.", "50.", "14.696"}) +
                            list("EPS", {"10.", "20."}) + "FRZ\nXEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 12u);
    const char* labels[] = {"CHAMBER",  "THR(SHF)", "EXH(SHF)", "EXH(SHF)", "EXH(SHF)", "EXH(SHF)",
                            "EXH(SHF)", "EXH(FRZ)", "EXH(FRZ)", "EXH(FRZ)", "EXH(FRZ)", "EXH(FRZ)"};
    for (std::size_t i = 0; i < 12; ++i) EXPECT_EQ(cols[i].label, labels[i]) << i;
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(cols[7 + i].p, cols[2 + i].p, 0.0015) << i;
    EXPECT_LT(cols[6].p, cols[5].p); // area ratio 20 lies below area ratio 10
    EXPECT_EQ(r.count(RUN_DATE), 4); // LIB, propellant table, after page 1, and none more
}

// NOV: no propellant table, c* line or results page, yet the columns are
// filled and the closing figures computed.
TEST_F(Driver, NoOutputPrintsNothingOfTheTableButComputes) {
    // Velocity increment from row 2 (Isp) of column 3 (the exhaust point).
    const std::string cards = "      1000.     20.\n"
                              "          2       3\n";
    const RunResult r = run(LOX_LH2 + list("EXP", {"14.696"}) + "NOV\nDVE\nXEQ\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_TRUE(r.columns().empty());
    EXPECT_EQ(r.cstar().size(), 0u);
    EXPECT_EQ(r.count("PROPELLANT"), 0);
    const auto& rp = cs.report;
    const Real isp = rp.RESULT(2, 3);
    EXPECT_GT(isp, 350);
    // dV = Isp g0 ln((rho*62.375 + W/V)/(W/V)), rho = 100 g / (75.188 + 201.63 cc).
    const double rho = 100.0 / (85.714286 / 1.14 + 14.285714 / 0.07085);
    const double dv = isp * phys::G0 * std::log((rho * phys::LB_FT3_PER_G_CC + 50.0) / 50.0);
    EXPECT_NEAR(rp.RESULT(20, 1), dv, 1e-3 * dv);
}

// A velocity-increment entry outside the results table: a line, no figure.
TEST_F(Driver, VelocityIncrementEntryOutsideTheTableIsReported) {
    const std::string cards = "      1000.     20.\n"
                              "         21       3\n";
    const RunResult r = run(LOX_LH2 + "DVE\nXEQ\nEND\n", cards);
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(r.count(" DVE ENTRY (ROW    21, COLUMN     3) IS OUTSIDE THE RESULTS TABLE"), 1);
    EXPECT_NE(r.console.find(BANNER_OUT), std::string::npos);
}

// A chamber beyond ITMAX: its column, the termination line, and the next
// formulation still runs.
TEST_F(Driver, ChamberBeyondItmaxEndsOnlyItsFormulation) {
    const std::string two =
        "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n-2.154,.07085\nH ,2.,\n*\n"
        "WTS\n85.714286,14.285714\n80.,20.\n0\n";
    const RunResult r = run(two + "ITR\n1\nXEQ\nEND\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 2u); // one chamber column per formulation
    EXPECT_EQ(cols[0].label, "CHAMBER");
    EXPECT_EQ(cols[0].iterations, 2); // ITMAX + 1
    EXPECT_EQ(r.count("  THIS CASE TERMINATED BECAUSE THE LAST SET DID NOT CONVERGE"), 2);
    EXPECT_EQ(r.count("  PROPELLANT     HF"), 2);
    EXPECT_NE(r.console.find(BANNER_OUT), std::string::npos);
}

// Twelve elements (eleven with ions) are more than a case can hold.
TEST_F(Driver, TooManyElements) {
    const std::string lib = "1\nLIB\n\nA\n0.,1.\nH ,1.,C ,1.,N ,1.,O ,1.,F ,1.,CL,1.,\n"
                            "B\n0.,1.\nAL,1.,B ,1.,SI,1.,K ,1.,NA,1.,";
    const std::string wts = "WTS\n50.,50.\n0\n";
    const RunResult twelve = run(lib + "MG,1.,\n*\n" + wts + "XEQ\nEND\n");
    EXPECT_EQ(twelve.count("1TOO MANY ELEMENTS"), 1);
    EXPECT_EQ(twelve.console.find(BANNER_OUT), std::string::npos);
    const RunResult eleven_ions = run(lib + "\n*\n" + wts + "ION\nXEQ\nEND\n");
    EXPECT_EQ(eleven_ions.count("1TOO MANY ELEMENTS"), 1);
    EXPECT_EQ(eleven_ions.console.find(BANNER_OUT), std::string::npos);
}

// A selected index beyond the library: a clear line on the console and the
// report, and the case does not run.
TEST_F(Driver, SelectionBeyondTheLibraryIsReported) {
    const RunResult r = run(LOX_LH2 + "SEL\n1,5\nXEQ\nEND\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    const std::string line =
        " SELECTED INGREDIENT 2 IS LIBRARY INDEX          5: THE LIBRARY HOLDS  2 REACTANTS";
    EXPECT_EQ(r.count(line), 1);
    EXPECT_NE(r.console.find(line.substr(1)), std::string::npos);
    EXPECT_EQ(r.console.find(BANNER_OUT), std::string::npos);
    EXPECT_TRUE(r.columns().empty());
}

// XEQ twice without a change of elements: one species selection; the second
// case starts from the first one's chamber state and gives the same point.
TEST_F(Driver, SecondCaseReusesTheSelection) {
    const RunResult r = run(LOX_LH2 + "XEQ\nXEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.count("SPECIES CONSIDERED"), 1);
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 4u);
    // Within the solver's tolerances of the first case's figures.
    EXPECT_NEAR(cols[2].t, cols[0].t, 0.5);
    EXPECT_NEAR(cols[3].p, cols[1].p, 0.0005 * cols[1].p);
}

// The solver trace under PAN prints the block during the throat search; the
// chamber stays in column 1 and the throat in column 2.
TEST_F(Driver, TracePagesKeepTheThroatColumn) {
    const RunResult plain = run(LOX_LH2 + "XEQ\nEND\n");
    const RunResult traced = run(LOX_LH2 + "PAN\nXEQ\nEND\n");
    ASSERT_EQ(traced.status, 0) << traced.diagnostics;
    const auto a = plain.columns();
    const auto b = traced.columns();
    ASSERT_GE(b.size(), 2u);
    const Column& last_chamber = b[b.size() - 2];
    const Column& last_throat = b[b.size() - 1];
    EXPECT_EQ(last_chamber.label, "CHAMBER");
    EXPECT_EQ(last_throat.label, "THR(SHF)");
    EXPECT_DOUBLE_EQ(last_chamber.t, a[0].t);
    EXPECT_DOUBLE_EQ(last_throat.p, a[1].p);
}

// The throat found is where the mass flux peaks: on the same isentrope the area
// per unit mass flow is larger 1 % above and 1 % below it.
TEST_F(Driver, ThroatIsTheLeastAreaPoint) {
    for (const char* example : {"lox-lh2", "hydrazine", "ap-al-htpb"}) {
        const RunResult r = run_example(example);
        ASSERT_EQ(r.status, 0) << example << r.diagnostics;
        auto& eq = cs.eq;
        auto& rp = cs.report;
        const double p_throat = r.columns()[1].p / phys::PSIA_PER_ATM;
        auto area = [&](double p) {
            eq.MODE = Mode::THROAT;
            eq.P = static_cast<Real>(p);
            eq.X(1) = 10.0f;
            rp.POINT = 1;
            EQUIL(solver_of(cs));
            return eq.ATHROAT;
        };
        const Real at = area(p_throat);
        EXPECT_GT(area(0.99 * p_throat), at) << example;
        area(p_throat);
        EXPECT_GT(area(1.01 * p_throat), at) << example;
    }
}

} // namespace

namespace {

// The throat search settles (SET_STATUS SETTLED) over a sweep of mixture ratios,
// gaseous and liquid reactants alike.
TEST_F(Driver, ThroatSettlesOverAMixtureSweep) {
    for (double h2 : {3.0, 5.0, 8.25, 8.5, 9.5, 11.1, 14.3, 20.0, 30.0}) {
        char wts[64];
        std::snprintf(wts, sizeof wts, "WTS\n%.4f,%.4f\n0\n", 100 - h2, h2);
        const RunResult r = run("1\nLIB\n\nO2\n0.,0.\nO ,2.,\nH2\n0.,0.\nH ,2.,\n*\n" +
                                std::string(wts) + "XEQ\nEND\n");
        ASSERT_EQ(r.status, 0) << r.diagnostics;
        EXPECT_EQ(cs.perf.SET_STATUS, set_status::SETTLED) << "H2 " << h2 << " %";
        ASSERT_EQ(r.columns().size(), 2u);
    }
}

} // namespace

namespace {

// Air-augmented specific impulse: the last ingredient is the air taken in,
// R = air / propellant by the entered weights, Isp_aa = (R + 1) Isp - R V/g0.
TEST_F(Driver, AirAugmentedIspFromTheLastIngredient) {
    const std::string lib = "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n-2.154,.07085\nH ,2.,\n"
                            "AIR\n0.,.0012\nN ,1.5617,O ,.4191,\n*\n";
    // 400 R and Mach 2; the Isp of row 2, column 3 (the exhaust point).
    const std::string cards = "       400.      2.\n"
                              "          2       3\n";
    const RunResult r =
        run(lib + "WTS\n60.,10.,30.\n0\n" + list("EXP", {"14.696"}) + "AAG\nXEQ\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 3u);
    const double ratio = 30.0 / 70.0;
    const double v = 20.0 * 49.02 * 2 / phys::G0; // flight velocity / g0, s
    EXPECT_EQ(cs.input.AAG_MACH, 2.0f);           // the flight Mach number stays as given
    EXPECT_NEAR(cs.report.RESULT(20, 2), (ratio + 1) * cols[2].isp - v * ratio, 0.01);
    // The air is left out of the propellant density: 70 g in 60/1.14 + 10/0.07085 cc.
    EXPECT_NEAR(cs.perf.PROPELLANT_DENSITY, 70.0 / (60.0 / 1.14 + 10.0 / 0.07085), 1e-5);
}

// An air-augmentation entry outside the results table: a line, no figure.
TEST_F(Driver, AirAugmentationEntryOutsideTheTableIsReported) {
    const std::string cards = "       400.      2.\n"
                              "          2       7\n";
    const RunResult r = run(LOX_LH2 + "AAG\nXEQ\nEND\n", cards);
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(r.count(" AAG ENTRY (ROW     2, COLUMN     7) IS OUTSIDE THE RESULTS TABLE"), 1);
}

// XEQ before any LIB: the selection of nine names no reactant.
TEST_F(Driver, ExecutionWithoutALibraryIsReported) {
    const RunResult r = run("1\nXEQ\nEND\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(r.count(" SELECTED INGREDIENT 1 IS LIBRARY INDEX          0: THE LIBRARY HOLDS  0 "
                      "REACTANTS"),
              1);
    EXPECT_EQ(r.console.find(BANNER_OUT), std::string::npos);
}

} // namespace

namespace {

// A case whose formulation is refused after its species selection, before any
// chamber point, leaves no chamber state behind: the next case starts from the selection's
// estimates and gives the same point as a fresh run.
TEST_F(Driver, AbandonedCaseLeavesNoChamberStateBehind) {
    const std::string lib =
        "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n-2.154,.07085\nH ,2.,\n*\n";
    const RunResult fresh = run(LOX_LH2 + "XEQ\nEND\n");
    const RunResult r =
        run(lib + "WTS\n85.714286,-14.285714\n0\nXEQ\nWTS\n85.714286,14.285714\n0\nXEQ\nEND\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_EQ(r.count(" FORMULATION  1: THE PROPORTION    -14.2857 OF H2(L)    IS NEGATIVE"), 1);
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_LE(cols[0].iterations, 50);
    EXPECT_NEAR(cols[0].t, fresh.columns()[0].t, 0.5);
    EXPECT_NE(r.console.find(BANNER_OUT), std::string::npos);
}

} // namespace

namespace {

// A proportion line with more values than selected ingredients (a value too
// many, or a selection narrowed after the proportions): the case is not run,
// with a line naming the line and its values; zeros beyond the selection are
// no values.
TEST_F(Driver, ProportionLineWithMoreValuesThanIngredientsIsNotRun) {
    const std::string lib =
        "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n-2.154,.07085\nH ,2.,\n*\n";
    struct Case {
        const char* name;
        std::string input;
        const char* line; // empty: the case runs
    } cases[] = {
        {"three values", "WTS\n85.714286,14.285714,5.\n0\n",
         " PROPORTION LINE  1 GIVES  3 VALUES FOR 2 SELECTED INGREDIENTS: THE CASE IS NOT RUN."},
        {"selection narrowed", "WTS\n85.714286,14.285714\n0\nSEL\n1\n",
         " PROPORTION LINE  1 GIVES  2 VALUES FOR 1 SELECTED INGREDIENTS: THE CASE IS NOT RUN."},
        {"zeros beyond", "WTS\n85.714286,14.285714,0.,0.\n0\n", ""},
    };
    const RunResult meant = run(LOX_LH2 + "XEQ\nEND\n");
    for (const Case& c : cases) {
        const RunResult r = run(lib + c.input + "XEQ\nEND\n");
        if (*c.line == '\0') {
            EXPECT_EQ(r.status, 0) << c.name;
            ASSERT_EQ(r.columns().size(), 2u) << c.name;
            EXPECT_DOUBLE_EQ(r.columns()[0].t, meant.columns()[0].t) << c.name;
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.count(c.line), 1) << c.name;
        EXPECT_NE(r.console.find(std::string(c.line).substr(1)), std::string::npos) << c.name;
        EXPECT_EQ(r.console.find(BANNER_OUT), std::string::npos) << c.name;
        EXPECT_TRUE(r.columns().empty()) << c.name;
    }
}

} // namespace

namespace {

const std::string AP_AL_HTPB =
    "1\nLIB\n\nAP\n-70.69,1.95\nN ,1.,H ,4.,CL,1.,O ,4.,\n"
    "AL\n0.,2.70\nAL,1.,\nHTPB\n1.2,.922\nC ,7.3165,H ,10.336,O ,.1063,\n*\n";
const std::string AT_1000_TO_1_ATM = "CHP\n1000.\n0\nEXP\n14.696\n0\nXEQ\nEND\n";

void expect_same_columns(const std::vector<Column>& a, const std::vector<Column>& b,
                         double tolerance, const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].t, b[i].t, tolerance * b[i].t) << what << " column " << i + 1;
        EXPECT_NEAR(a[i].p, b[i].p, tolerance * b[i].p) << what << " column " << i + 1;
        EXPECT_NEAR(a[i].isp, b[i].isp, tolerance * b[i].isp + 1e-9) << what << " column " << i + 1;
    }
}

// A sweep that starts at 0 % aluminium: that formulation burns AP/HTPB alone,
// with the species of its own elements (no aluminium in its gram-atoms), as
// NASA CEA does AP/HTPB 68/14 (rocketcea 1.1.18, the reactants of the
// example), and as the same case without aluminium selected; the next
// formulation is the example's.
TEST_F(Driver, ZeroProportionLeavesTheIngredientOut) {
    const RunResult r = run(AP_AL_HTPB + "WTS\n68.,0.,14.\n68.,18.,14.\n0\n" + AT_1000_TO_1_ATM);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 6u);
    const std::vector<Column> without_al(cols.begin(), cols.begin() + 3);
    const std::vector<Column> with_al(cols.begin() + 3, cols.end());

    struct Cea {
        const char* what;
        double kalp, cea, tolerance_percent;
    } cea[] = {
        {"chamber T", cols[0].t, 2645.09, 0.2},
        {"c*", r.cstar().at(0), 4868.5, 0.2},
        {"throat P", cols[1].p, 559.668, 0.3},
        {"throat Isp", cols[1].isp, 103.6, 0.2},
        {"exit T", cols[2].t, 1181.5, 0.2},
        {"exit Isp", cols[2].isp, 238.3, 0.2},
        {"chamber M", 100 / cols[0].ngas, 23.476, 0.2},
    };
    for (const Cea& c : cea)
        EXPECT_NEAR(c.kalp, c.cea, c.tolerance_percent / 100 * c.cea) << c.what;
    EXPECT_EQ(r.count(" GRAM ATOMS      H       C       N       O       CL      "), 1);
    EXPECT_EQ(r.count(" AL          0.0000    2.7000    0.0000    0.0000   0.00000E+00"), 1);

    const RunResult alone = run(AP_AL_HTPB + "SEL\n1,3\nWTS\n68.,14.\n0\n" + AT_1000_TO_1_ATM);
    expect_same_columns(without_al, alone.columns(), 0, "AP/HTPB selected alone");
    const RunResult example = run_example("ap-al-htpb");
    expect_same_columns(with_al, example.columns(), 1e-4, "the example");
}

// A negative proportion: that formulation is refused with a line naming the
// ingredient, and the next one runs as it would alone.
TEST_F(Driver, NegativeProportionRefusesOnlyItsFormulation) {
    struct Case {
        const char* name;
        std::string proportions;
        const char* line;
    } cases[] = {
        {"weight", "WTS\n68.,-18.,14.\n68.,18.,14.\n0\n",
         " FORMULATION  1: THE PROPORTION    -18.0000 OF AL       IS NEGATIVE: THE FORMULATION "
         "IS NOT RUN."},
        {"moles", "MOL\n1.,-1.,1.\n0.578777,0.667123,0.140007\n0\n",
         " FORMULATION  1: THE PROPORTION     -1.0000 OF AL       IS NEGATIVE: THE FORMULATION "
         "IS NOT RUN."},
    };
    const RunResult example = run_example("ap-al-htpb");
    for (const Case& c : cases) {
        const RunResult r = run(AP_AL_HTPB + c.proportions + AT_1000_TO_1_ATM);
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_EQ(r.count(c.line), 1) << c.name;
        EXPECT_NE(r.console.find(std::string(c.line).substr(1)), std::string::npos) << c.name;
        EXPECT_NE(r.console.find(BANNER_OUT), std::string::npos) << c.name;
        expect_same_columns(r.columns(), example.columns(), 1e-3, c.name);
    }
}

} // namespace

namespace {

// An exhaust pressure not below the chamber pressure: named once at that
// chamber pressure, and neither its point nor its frozen point is solved
// there; the area-ratio points follow as they would without it, and the
// exhaust list stays as entered for the other chamber pressures.
TEST_F(Driver, ExhaustPressureNotBelowTheChamberIsNotSolved) {
    const std::string tail = "0\nEPS\n10.\n0\nFRZ\nXEQ\nEND\n";
    const RunResult at_1000 = run(LOX_LH2 + "CHP\n1000.\n0\nEXP\n14.696\n500.\n" + tail);
    const RunResult at_100 = run(LOX_LH2 + "CHP\n100.\n0\nEXP\n14.696\n" + tail);
    const RunResult r = run(LOX_LH2 + "CHP\n1000.\n100.\n0\nEXP\n14.696\n500.\n" + tail);
    EXPECT_EQ(r.status, 2) << r.diagnostics;
    const std::string line = " EXHAUST PRESSURE    500.0000 PSIA IS NOT BELOW THE CHAMBER PRESSURE "
                             "   100.0000 PSIA: NO POINT IS SOLVED AT IT.";
    EXPECT_EQ(r.count(line), 1);
    EXPECT_NE(r.console.find(line.substr(1)), std::string::npos);
    std::vector<Column> want = at_1000.columns();
    ASSERT_EQ(want.size(), 8u); // chamber, throat, 2 exhaust, area ratio, 3 frozen
    const auto lower = at_100.columns();
    ASSERT_EQ(lower.size(), 6u); // chamber, throat, exhaust, area ratio, 2 frozen
    want.insert(want.end(), lower.begin(), lower.end());
    expect_same_columns(r.columns(), want, 1e-3, "1000 and 100 psia");
    EXPECT_FLOAT_EQ(cs.input.EXHAUST_PRESSURE(2), 500.0f);
}

} // namespace

namespace {

// An ingredient given no density: 1.0 g/cc stands for it in the propellant
// density, with a note naming it (the figures do not depend on it); volume
// proportions, which need its own density, and the velocity increment, which
// needs the propellant's, are refused for a formulation that holds it.
TEST_F(Driver, IngredientWithoutADensity) {
    const std::string lib = "1\nLIB\n\nO2(L)\n-3.102,1.141\nO ,2.,\nH2(L)\n-2.154,0.\nH ,2.,\n"
                            "RP-1\n-5.908,0.807\nC ,1.,H ,1.95,\n*\n";
    const std::string note = " NOTE: NO DENSITY WAS GIVEN FOR H2(L)    (ZERO, NEGATIVE OR LEFT "
                             "OUT): THE PROPELLANT DENSITY TAKES 1.0 G/CC FOR IT.";
    const std::string dve_cards = "      1000.     20.\n"
                                  "          2       2\n";
    struct Case {
        const char* name;
        std::string input, cards;
        int status;
        std::size_t columns;
        const char* line; // a refusal, on the console and the report
    } cases[] = {
        {"weights", "WTS\n85.714286,14.285714,0.\n0\n", "", 0, 2, ""},
        {"volumes", "VOL\n1.,2.,0.\n0\n", "", 2, 0,
         " FORMULATION  1: H2(L)    HAS NO DENSITY, AND ITS VOLUME PROPORTION CANNOT BE WEIGHED: "
         "THE FORMULATION IS NOT RUN."},
        {"volumes, without it", "VOL\n1.,0.,0.4\n0\n", "", 0, 2, ""},
        {"velocity increment", "WTS\n85.714286,14.285714,0.\n0\nDVE\n", dve_cards, 2, 2,
         " DVE: H2(L)    HAS NO DENSITY: NO VELOCITY INCREMENT FOR FORMULATION  1."},
    };
    const RunResult meant = run(LOX_LH2 + "XEQ\nEND\n");
    for (const Case& c : cases) {
        const RunResult r = run(lib + c.input + "XEQ\nEND\n", c.cards);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.count(note), 1) << c.name;
        EXPECT_NE(r.console.find(note.substr(1)), std::string::npos) << c.name;
        ASSERT_EQ(r.columns().size(), c.columns) << c.name;
        if (*c.line != '\0') {
            EXPECT_EQ(r.count(c.line), 1) << c.name;
            EXPECT_NE(r.console.find(std::string(c.line).substr(1)), std::string::npos) << c.name;
        }
        if (std::string(c.name) == "weights") {
            expect_same_columns(r.columns(), meant.columns(), 0, c.name);
            // 100 g in 85.714286 / 1.141 + 14.285714 / 1.0 cc.
            const int line = r.find("0ENTHALPY =");
            ASSERT_GE(line, 0);
            EXPECT_EQ(r.report[static_cast<std::size_t>(line)].substr(32), "DENSITY =1.118");
        }
        if (std::string(c.name) == "velocity increment") {
            EXPECT_FLOAT_EQ(cs.report.RESULT(20, 1), 0.0f);
        }
    }
}

} // namespace

namespace {

// A point solved outside the data file's fits (200 to 6000 K) is named with a
// note on the console and the report, not counted as a problem: H2O2/N2O4
// expanded to an area ratio of 122.6 cools to 165 K in equilibrium and 58 K
// frozen; LOX/LH2 with a heat of formation of +200 kcal/mol for the hydrogen
// burns at 6357 K.
TEST_F(Driver, PointsBeyondTheFitsAreNamed) {
    const std::string cold =
        "1\nLIB\n\nH2O2\n-44.88,1.44\nH ,2.,O ,2.,\nN2O4\n-4.676,1.43\nN ,2.,O ,4.,\n*\n"
        "WTS\n20.,80.\n0\nCHP\n652.\n0\nEXP\n65.21\n0\nEPS\n122.6\n0\nFRZ\nXEQ\nEND\n";
    const std::string hot =
        "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n200.,.07085\nH ,2.,\n*\n"
        "WTS\n85.714286,14.285714\n0\nCHP\n1000.\n0\nEXP\n14.696\n0\nXEQ\nEND\n";
    const std::string below = " K, BELOW THE DATA FILE'S FITS (FROM 200.0 K): ITS PROPERTIES ARE "
                              "EXTENDED TO IT.";
    const std::string point = " NOTE: FORMULATION  1, THE POINT AT       0.355 PSIA IS SOLVED AT ";
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> notes;
    } cases[] = {
        {"cold", cold, {point + " 164.909" + below, point + "  58.009" + below}},
        {"hot",
         hot,
         {" NOTE: FORMULATION  1, THE POINT AT    1000.000 PSIA IS SOLVED AT 6356.789 K, BEYOND "
          "THE DATA FILE'S FITS (UP TO 6000.0 K): ITS PROPERTIES ARE EXTENDED TO IT."}},
    };
    for (const Case& c : cases) {
        const RunResult r = run(c.input);
        EXPECT_EQ(r.status, 0) << c.name << r.diagnostics;
        for (const std::string& note : c.notes) {
            EXPECT_EQ(r.count(note), 1) << c.name << ": " << note;
            EXPECT_NE(r.console.find(note.substr(1)), std::string::npos) << c.name;
        }
    }
    EXPECT_EQ(run(LOX_LH2 + "CHP\n1000.\n0\nEXP\n14.696\n0\nFRZ\nXEQ\nEND\n").count(" NOTE:"), 0);
}

} // namespace
