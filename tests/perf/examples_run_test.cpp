// The detonation and optimisation examples as whole runs with the project's
// data file: detonation against NASA CEA, and the optimisation's search
// against a direct sweep of the same proportions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "../store/run_dir.hpp"
#include "state/physics.hpp"
#include "support/cards.hpp"

using namespace kalp::test;
using kalp::testing::values_card;

namespace {

// The value after `label` on the first report line that holds it.
double value_after(const std::vector<std::string>& rep, const std::string& label) {
    for (const auto& l : rep) {
        const auto at = l.find(label);
        if (at != std::string::npos) return std::stod(l.substr(at + label.size()));
    }
    ADD_FAILURE() << "no line with " << label;
    return 0;
}

// NASA CEA (2002), problem det at 1 atm and 298.15 K, run through the
// rocketcea package: tools/cea_compare.py h2-o2-detonation ch4-o2-detonation.
struct CeaDetonation {
    const char* example;
    double velocity_m_s, pressure_ratio, temperature_k;
};
const CeaDetonation CEA_DETONATION[] = {
    {"h2-o2-detonation", 2836.2, 18.777, 3676.76},
    {"ch4-o2-detonation", 2390.2, 29.323, 3721.88},
};

TEST(DetonationExamples, AgreeWithNasaCea) {
    for (const auto& c : CEA_DETONATION) {
        SCOPED_TRACE(c.example);
        RunDir r;
        r.example(c.example);
        ASSERT_EQ(r.run(), 0) << r.diagnostics;
        const auto rep = r.report();
        const double ud = value_after(rep, "FEET/SEC (") * 1000; // m/ms to m/s
        const double p = value_after(rep, "        PRESSURE (PSI)     ") / kalp::phys::PSIA_PER_ATM;
        const double t = value_after(rep, "        TEMPERATURE (K)");
        EXPECT_NEAR(ud, c.velocity_m_s, 0.01 * c.velocity_m_s);
        EXPECT_NEAR(p, c.pressure_ratio, 0.02 * c.pressure_ratio);
        EXPECT_NEAR(t, c.temperature_k, 0.02 * c.temperature_k);
    }
}

const std::string PROPELLANT = "1\nLIB\n\nAP\n-70.69,1.95\nN ,1.,H ,4.,CL,1.,O ,4.,\n"
                               "AL\n0.,2.70\nAL,1.,\nHTPB\n1.2,.922\n"
                               "C ,7.3165,H ,10.336,O ,.1063,\n*\n";
const std::string ISP_CARD = "   ISP          2       3\n"; // exhaust specific impulse

// The rows of the tape listing: AP, AL, HTPB, density, ISP (and what follows).
std::vector<std::vector<double>> listed_rows(const std::vector<std::string>& rep) {
    std::vector<std::vector<double>> rows;
    bool listing = false;
    for (const auto& l : rep) {
        listing = listing || l.rfind(" BEGIN FILE", 0) == 0;
        if (!listing || l.size() < 12 || l.find("DATE") != std::string::npos ||
            l.find("PRESSURE") != std::string::npos || l.find("DENSIT") != std::string::npos)
            continue;
        std::istringstream in(l.substr(3));
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        if (v.size() >= 5) rows.push_back(v);
    }
    return rows;
}

// Exhaust specific impulse of each AP, AL, HTPB weight formulation at
// 1000 psia expanded to 14.696 psia, from a direct sweep listed with RED.
std::vector<double> sweep(const std::vector<std::vector<double>>& mixes) {
    std::string input = PROPELLANT + "WTS\n";
    char b[64];
    for (const auto& m : mixes) {
        std::snprintf(b, sizeof b, "%.4f,%.4f,%.4f\n", m[0], m[1], m[2]);
        input += b;
    }
    input += "0\nCHP\n1000.\n0\nEXP\n14.696\n0\nNOV\nTAB\nRED\nEND\n";
    RunDir r;
    r.write("INPUT.DAT", input);
    r.write("FOR002.DAT", ISP_CARD + "XEQ\nRED       0       0\n");
    EXPECT_EQ(r.run(), 0) << r.diagnostics;
    std::vector<double> isp;
    for (const auto& row : listed_rows(r.report())) isp.push_back(row[4]);
    EXPECT_EQ(isp.size(), mixes.size());
    return isp;
}

// Runs an optimisation whose relation cards follow the ISP entry; returns
// the listed trials.
std::vector<std::vector<double>> optimise(const std::string& relations) {
    RunDir r;
    r.write("INPUT.DAT", PROPELLANT + "CHP\n1000.\n0\nEXP\n14.696\n0\nNOV\nTAB\nEND\n");
    r.write("FOR002.DAT", ISP_CARD + "OPT\n" + relations + "XEQ\n");
    EXPECT_EQ(r.run(), 0) << r.diagnostics;
    return listed_rows(r.report());
}

// The mixture with AP - 0.7 HTPB = v at a total of 100 and the given aluminium.
std::vector<double> mix(double v, double al) {
    const double ap = (v + 0.7 * (100 - al)) / 1.7;
    return {ap, al, 100 - al - ap};
}
double relation_value(const std::vector<double>& row) {
    return row[0] - 0.7 * row[2];
}

TEST(TapeExamples, TabulatedSweepListsEveryFormulation) {
    RunDir r;
    r.example("tabulated-sweep");
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    const auto rep = r.report();
    EXPECT_EQ(starting(rep, "     FILES"),
              (std::vector<std::string>{"     FILES  1 THROUGH  1 HAVE BEEN CREATED."}));
    EXPECT_EQ(starting(rep, "      AP       AL       HTPB      DENSIT  ISP      TC       CSTAR    "
                            "HCL    "),
              (std::vector<std::string>{
                  "      AP       AL       HTPB      DENSIT  ISP      TC       CSTAR    HCL    "}));
    const auto rows = listed_rows(rep);
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], 64.0 + 2 * double(i));
        EXPECT_EQ(rows[i][1], 18.0);
        ASSERT_EQ(rows[i].size(), 8u);
        EXPECT_GT(rows[i][4], 250.0);  // exhaust specific impulse, s
        EXPECT_GT(rows[i][5], 2500.0); // chamber temperature, K
        EXPECT_GT(rows[i][6], 4500.0); // characteristic velocity, ft/s
        EXPECT_GT(rows[i][7], 0.3);    // moles of HCl per 100 g in the chamber
    }
}

TEST(OptimisationExamples, OneVariableStopsOneStepPastTheSweepsBest) {
    // Total 100, aluminium 18, and AP - 0.7 HTPB from 70 in steps of 5 within
    // 50 to 90: its best lies at 60, as the direct sweep shows.
    const auto trials = optimise(values_card({1, 1, 1}) + values_card({100, 0, 0, 0}) +
                                 values_card({0, 1, 0}) + values_card({18, 0, 0, 0}) +
                                 values_card({1, 0, -0.7}) + values_card({70, 5, 50, 90}));
    std::vector<double> v;
    for (const auto& t : trials) v.push_back(std::round(relation_value(t) * 100) / 100);
    EXPECT_EQ(v, (std::vector<double>{70, 65, 60, 55}));

    std::vector<std::vector<double>> mixes;
    for (double x = 50; x <= 80; x += 5) mixes.push_back(mix(x, 18));
    const auto isp = sweep(mixes);
    ASSERT_EQ(isp.size(), 7u);
    const auto best = std::max_element(isp.begin(), isp.end()) - isp.begin();
    EXPECT_EQ(50 + 5 * best, 60);
    ASSERT_EQ(trials.size(), 4u);
    EXPECT_NEAR(trials[2][4], isp[2], 0.05); // the same formulation, s
}

TEST(OptimisationExamples, OxidiserFractionExampleFindsTheSweepsBest) {
    RunDir r;
    r.example("optimise-oxidiser");
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    const auto trials = listed_rows(r.report());
    std::vector<double> ap;
    for (const auto& t : trials) ap.push_back(t[0]);
    EXPECT_EQ(ap, (std::vector<double>{70, 69, 68}));

    std::vector<std::vector<double>> mixes;
    for (int x = 60; x <= 80; ++x) mixes.push_back({double(x), 18, 82.0 - x});
    const auto isp = sweep(mixes);
    ASSERT_EQ(isp.size(), 21u);
    EXPECT_EQ(60 + (std::max_element(isp.begin(), isp.end()) - isp.begin()), 69);
}

TEST(OptimisationExamples, TwoVariablesSearchTheInnerOneAfterEveryOuterStep) {
    // Aluminium from 16 in steps of 2 within 10 to 24 (outer), and
    // AP - 0.7 HTPB from 60 in steps of 5 within 40 to 80 (inner).
    const auto trials = optimise(values_card({1, 1, 1}) + values_card({100, 0, 0, 0}) +
                                 values_card({0, 1, 0}) + values_card({16, 2, 10, 24}) +
                                 values_card({1, 0, -0.7}) + values_card({60, 5, 40, 80}));
    ASSERT_GE(trials.size(), 6u);
    // Group the trials by aluminium: each outer step is one group.
    std::vector<std::vector<double>> groups; // inner values per aluminium value
    std::vector<double> al;
    for (const auto& t : trials) {
        if (al.empty() || std::fabs(t[1] - al.back()) > 1e-3) {
            al.push_back(t[1]);
            groups.emplace_back();
        }
        groups.back().push_back(std::round(relation_value(t) * 100) / 100);
    }
    ASSERT_GE(groups.size(), 2u);
    EXPECT_EQ(al[0], 16);
    EXPECT_EQ(groups[0][0], 60);
    for (std::size_t g = 1; g < groups.size(); ++g) {
        // One outer step, or two at its reversal.
        const double d = std::fabs(al[g] - al[g - 1]);
        EXPECT_TRUE(std::fabs(d - 2) < 1e-3 || std::fabs(d - 4) < 1e-3) << d;
        // The inner search restarts from where the last one left its value:
        // its first trial is that value.
        EXPECT_EQ(groups[g][0], groups[g - 1].back());
        EXPECT_GE(groups[g].size(), 2u); // a full search: at least one step
    }
    // Within a group the inner value moves by one step at a time, or by two
    // at the reversal.
    for (const auto& g : groups)
        for (std::size_t i = 1; i < g.size(); ++i) {
            const double d = std::fabs(g[i] - g[i - 1]);
            EXPECT_TRUE(std::fabs(d - 5) < 1e-2 || std::fabs(d - 10) < 1e-2) << d;
        }
}

} // namespace
