// Isentropic points (exhaust pressures and area ratios) converge in a normal
// number of iterations: the temperature correction of a settled point falls
// below its 0.01 K tolerance instead of wandering by some 0.1 K until the
// iteration limit. The cases are points that took 28 to 51 iterations (or
// failed) while the entropy row was written with the whole Gibbs energies.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>

#include "perf/run_fixture.hpp"

using kalp::testing::RunResult;

namespace {

constexpr int NORMAL = 20; // iterations an expansion point should need at most

const std::string LOX_LH2 =
    "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n-2.154,.07085\nH ,2.,\n*\n"
    "WTS\n85.714286,14.285714\n0\nCHP\n1000.\n0\n";
const std::string N2O4_MMH = "1\nLIB\n\nN2O4(L)\n-4.676,1.43\nN ,2.,O ,4.,\nMMH\n12.9,.874\n"
                             "C ,1.,H ,6.,N ,2.,\n*\nWTS\n66.666667,33.333333\n0\nCHP\n500.\n0\n";
const std::string LOX_RP1 = "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nRP-1\n-5.430,.773\n"
                            "C ,1.,H ,1.9423,\n*\n";

struct Case {
    const char* name;
    std::string input;
    std::size_t columns;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class IsentropicPoints : public kalp::testing::WholeRun,
                         public ::testing::WithParamInterface<Case> {};

TEST_P(IsentropicPoints, ConvergeInANormalNumberOfIterations) {
    const Case& c = GetParam();
    const RunResult r = run(c.input);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.count("DID NOT CONVERGE"), 0);
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), c.columns);
    for (std::size_t i = 1; i < cols.size(); ++i)
        EXPECT_LE(cols[i].iterations, NORMAL) << c.name << " column " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IsentropicPoints,
    ::testing::Values(
        // Area ratio 40 after 10 and 20 (35 and 51 iterations).
        Case{"LoxLh2AreaRatios", LOX_LH2 + "EPS\n10.\n20.\n40.\n0\nXEQ\nEND\n", 5},
        // Area ratio 20 at 5.4 psia after three exhaust pressures (28), frozen too.
        Case{"LoxLh2TwelveColumns",
             LOX_LH2 + "EXP\n100.\n50.\n14.696\n0\nEPS\n10.\n20.\n0\nFRZ\nXEQ\nEND\n", 12},
        // Area ratio 40 (40 iterations).
        Case{"N2o4MmhAreaRatio", N2O4_MMH + "EPS\n40.\n0\nXEQ\nEND\n", 3},
        // O/F 1.8 at 300 psia, exhaust 100 psia (51: not converged).
        Case{"LoxRp1Exhaust",
             LOX_RP1 + "WTS\n64.285714,35.714286\n0\nCHP\n300.\n0\nEXP\n100.\n0\nXEQ\nEND\n", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The benchmark's sweep (bench/xeq_bench.cpp): LOX/RP-1 at 40 mixture ratios
// and three chamber pressures, each with a throat and three exhaust points.
TEST_F(IsentropicPoints, EveryPointOfTheLoxRp1SweepConverges) {
    std::string in = LOX_RP1 + "WTS\n";
    for (int i = 0; i < 40; ++i) {
        const double of = 1.8 + 0.05 * i;
        char line[64];
        std::snprintf(line, sizeof line, "%.6f,%.6f\n", 100 * of / (1 + of), 100 / (1 + of));
        in += line;
    }
    // Forty lines fill the list: no terminating zero, which would be read as
    // a control word (and refused).
    in += "CHP\n300.\n1000.\n2000.\n0\nEXP\n100.\n14.696\n1.\n0\nXEQ\nEND\n";
    const RunResult r = run(in);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.count("DID NOT CONVERGE"), 0);
    const auto cols = r.columns();
    ASSERT_EQ(cols.size(), 600u);
    int worst = 0;
    for (const auto& c : cols)
        if (c.label != "CHAMBER" && c.iterations > worst) worst = c.iterations;
    EXPECT_LE(worst, NORMAL);
}

// Cold starts: the first point after a species selection, from the
// selection's first estimates and 3500 K, with ions and without. With ions,
// chambers below some 2000 K took 58-66 iterations (the ions of the first
// estimates, falling a hundredfold a step towards 1E-30, held every amount to
// a few per cent of its correction), LOX/LH2 and LF2/LH2 35-47 at every
// temperature, given temperatures of carbon products below 2000 K 53-78.
struct ColdStart {
    const char* name;
    std::string input; // up to the condition words
};

void PrintTo(const ColdStart& c, std::ostream* os) {
    *os << c.name;
}

class ColdStarts : public kalp::testing::WholeRun,
                   public ::testing::WithParamInterface<std::tuple<ColdStart, bool>> {};

TEST_P(ColdStarts, ConvergeWithinTheDefaultLimit) {
    const auto& [c, ions] = GetParam();
    const RunResult r = run(c.input + (ions ? "ION\n" : "") + "XEQ\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.count("DID NOT CONVERGE"), 0);
    const auto cols = r.columns();
    ASSERT_FALSE(cols.empty());
    for (std::size_t i = 0; i < cols.size(); ++i)
        EXPECT_LE(cols[i].iterations, 50) << c.name << (ions ? " ION" : "") << " column " << i + 1;
}

const std::string LCH4_LOX = "1\nLIB\n\nCH4(L)\n-21.33,.4226\nC ,1.,H ,4.,\nO2(L)\n-3.102,1.14\n"
                             "O ,2.,\n*\n";
const std::string LF2_LH2 = "1\nLIB\n\nF2(L)\n-3.104,1.507\nF ,2.,\nH2(L)\n-2.154,.07085\n"
                            "H ,2.,\n*\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ColdStarts,
    ::testing::Combine(
        ::testing::Values(
            // A 907 K chamber with graphite (58-66 iterations with ions).
            ColdStart{"Lch4Lox70To30At100",
                      LCH4_LOX + "WTS\n70.,30.\n0\nCHP\n100.\n0\nEXP\n14.696\n0\n"},
            ColdStart{"Lch4Lox25To75At1000",
                      LCH4_LOX + "WTS\n25.,75.\n0\nCHP\n1000.\n0\nEXP\n14.696\n0\n"},
            ColdStart{"LoxLh2At100", LOX_LH2.substr(0, LOX_LH2.find("CHP")) +
                                         "CHP\n100.\n0\nEXP\n14.696\n0\nEPS\n40.\n0\n"},
            ColdStart{"Lf2Lh2At1000", LF2_LH2 + "WTS\n92.307692,7.692308\n0\nCHP\n1000.\n0\n"
                                                "EXP\n14.696\n0\n"},
            // Given temperatures of carbon products from 500 to 2000 K.
            ColdStart{"LoxRp1GivenTemperatures", LOX_RP1 +
                                                     "WTS\n72.222222,27.777778\n0\nCHP\n14.696\n0\n"
                                                     "TEM\n500.\n1000.\n1500.\n2000.\n0\n"},
            // Two condensed phases (B2O3(L) and graphite) at 3.6 psia: 54.
            ColdStart{"Rp1NgBoronAt3_6",
                      "1\nLIB\n\nRP-1\n-5.430,.773\nC ,1.,H ,1.9423,\nNG\n-88.6,1.59\n"
                      "C ,3.,H ,5.,N ,3.,O ,9.,\nBORON\n0.,2.34\nB ,1.,\n*\n"
                      "WTS\n82.25,14.,3.75\n0\nCHP\n3.6\n0\nEXP\n.1\n0\n"}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Ion" : "");
    });

} // namespace
