// The validation sweep against NASA CEA, checked without CEA: a chosen part of
// the cases of tools/cea_sweep.py (the points that once would not converge,
// ions, low chamber pressures, beryllium, potassium and sulphur compounds,
// given temperatures at 0.1 psia, detonations and every tenth random
// formulation), each run as a user runs it. Every column of a case marked
// 'converges' converges within the default limit, and every figure CEA gave
// for a point where the two agreed stays within the sweep's tolerance
// (tests/perf/sweep_cases.txt, written by tools/cea_sweep.py --write-tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "perf/run_fixture.hpp"

using kalp::testing::RunResult;

namespace {

struct Figure {
    std::string column; // "1".. or "det"
    std::string quantity;
    double cea = 0, tolerance = 0, resolution = 0;
};

struct SweepCase {
    std::string id, input;
    bool converges = false;
    std::vector<Figure> figures;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.id;
}

std::vector<SweepCase> load() {
    std::vector<SweepCase> out;
    std::ifstream in(std::string(KALP_SOURCE_DIR) + "/tests/perf/sweep_cases.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream w(line);
        std::string key;
        w >> key;
        if (key == "case") {
            out.emplace_back();
            w >> out.back().id;
        } else if (key == "input") {
            // The records, each ended by "\n" in the table.
            std::string text;
            for (std::size_t i = 6; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n') {
                    text += '\n';
                    ++i;
                } else {
                    text += line[i];
                }
            }
            out.back().input = text;
        } else if (key == "converges") {
            out.back().converges = true;
        } else if (key == "fig") {
            Figure f;
            w >> f.column >> f.quantity >> f.cea >> f.tolerance >> f.resolution;
            out.back().figures.push_back(f);
        }
    }
    return out;
}

std::string test_name(const std::string& id) {
    std::string n;
    for (char c : id) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return n;
}

class Sweep : public kalp::testing::WholeRun, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(Sweep, AgreesWithCea) {
    const SweepCase& c = GetParam();
    const RunResult r = run(c.input);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto cols = r.columns();
    const auto amounts = r.amounts();
    if (c.converges) {
        EXPECT_EQ(r.count("DID NOT CONVERGE"), 0);
        for (std::size_t i = 0; i < cols.size(); ++i)
            EXPECT_LE(cols[i].iterations, 50) << "column " << i + 1;
    }
    const double pc = [&] { // the chamber pressure, psia, of a detonation
        const auto at = c.input.find("CHP\n");
        return at == std::string::npos ? 0.0 : std::atof(c.input.c_str() + at + 4);
    }();
    for (const Figure& f : c.figures) {
        double kalp = std::nan("");
        if (f.column == "det") {
            // The final detonation conditions: the lines after their heading.
            const int at = r.find("                            FINAL DETONATION CONDITIONS");
            ASSERT_GE(at, 0) << c.id;
            auto value = [&](int line, const std::string& label) {
                const std::string& l = r.report.at(static_cast<std::size_t>(at + line));
                return std::atof(l.c_str() + l.find(label) + label.size());
            };
            if (f.quantity == "pratio") kalp = value(1, "PRESSURE (PSI)") / pc;
            if (f.quantity == "t") kalp = value(2, "TEMPERATURE (K)");
            if (f.quantity == "mw") kalp = value(3, "MOLECULAR WT");
            if (f.quantity == "ud") kalp = value(5, "FEET/SEC (") * 1000; // m/ms to m/s
        } else {
            const std::size_t i = std::stoul(f.column) - 1;
            ASSERT_LT(i, cols.size()) << c.id << " column " << f.column;
            const auto& col = cols[i];
            const std::string& q = f.quantity;
            if (q == "t") kalp = col.t;
            if (q == "p") kalp = col.p;
            if (q == "isp") kalp = col.isp;
            if (q == "mw") kalp = col.mw;
            if (q == "h") kalp = col.h;
            if (q == "cstar") kalp = r.cstar().at(0);
            if (q.rfind("x:", 0) == 0 || q.rfind("n:", 0) == 0) {
                const auto& a = amounts.at(i);
                const auto it = a.find(q.substr(2));
                const double y = it == a.end() ? 0.0 : it->second;
                kalp = q[0] == 'x' ? y * col.mw / 100 : y;
            }
        }
        const double allowed = std::max(std::fabs(f.cea) * f.tolerance / 100, f.resolution);
        EXPECT_NEAR(kalp, f.cea, allowed) << c.id << " column " << f.column << " " << f.quantity;
    }
}

INSTANTIATE_TEST_SUITE_P(Cea, Sweep, ::testing::ValuesIn(load()),
                         [](const auto& info) { return test_name(info.param.id); });

} // namespace
