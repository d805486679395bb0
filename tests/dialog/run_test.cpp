// The exit status of a whole run: 0 after END with nothing refused, abandoned
// or reported as not converged; 2 after END when the report names problems,
// with a last console line that counts them; 1 after a diagnostic, whatever
// was named before it.
#include <gtest/gtest.h>

#include <string>

#include "perf/run_fixture.hpp"

namespace kalp::testing {
namespace {

const std::string LOX_LH2 = "LIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nH2(L)\n-2.154,.07085\nH ,2.,\n*\n"
                            "WTS\n85.714286,14.285714\n";

struct Case {
    const char* name;
    std::string input;
    int status;
    int problems;           // counted on the console's last line (0: no such line)
    const char* on_console; // a message the console shows
    const char* on_report;  // and the report (FORT.3) holds
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ExitStatus : public WholeRun, public ::testing::WithParamInterface<Case> {};

std::string last_line(const std::string& console) {
    std::string s = console;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s.substr(s.rfind('\n') + 1);
}

TEST_P(ExitStatus, CountsTheProblemsNamed) {
    const Case& c = GetParam();
    const RunResult r = run(c.input);
    EXPECT_EQ(r.status, c.status) << r.diagnostics;
    const std::string last = last_line(r.console);
    if (c.problems == 0) {
        EXPECT_EQ(r.console.find("KALP: THE REPORT NAMES"), std::string::npos) << last;
    } else {
        EXPECT_EQ(last, "KALP: THE REPORT NAMES " + std::to_string(c.problems) +
                            (c.problems == 1 ? " PROBLEM" : " PROBLEMS") +
                            " (INPUT REFUSED, A CASE ABANDONED OR A POINT NOT CONVERGED)");
    }
    EXPECT_NE(r.console.find(c.on_console), std::string::npos);
    if (*c.on_report != '\0') {
        EXPECT_EQ(r.count(c.on_report), c.problems);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExitStatus,
    ::testing::Values(
        Case{"NothingRefused", "1\n" + LOX_LH2 + "0\nXEQ\nEND\n", 0, 0, "", ""},
        Case{"InvalidWord", "1\nXYZ\nEND\n", 2, 1, "THE CONTROL WORD [XYZ] IS INVALID",
             "INVALID CONTROL CARD XYZ"},
        Case{"InvalidWordReportOnTheConsole", "0\nXYZ\nEND\n", 2, 1, "[XYZ] IS INVALID", ""},
        // Two formulations whose chamber exceeds an iteration limit of 0.
        Case{"TwoPointsNotConverged", "1\n" + LOX_LH2 + "80.,20.\n0\nITR\n1\nXEQ\nEND\n", 2, 2,
             "THIS CASE TERMINATED BECAUSE THE LAST SET DID NOT CONVERGE",
             "THIS CASE TERMINATED BECAUSE THE LAST SET DID NOT CONVERGE"},
        Case{"CaseAbandoned", "1\n" + LOX_LH2 + "0\nSEL\n1,5\nXEQ\nEND\n", 2, 1,
             "SELECTED INGREDIENT 2 IS LIBRARY INDEX", "SELECTED INGREDIENT 2 IS LIBRARY INDEX"},
        Case{"ProblemsThenEndOfFile", "1\nXYZ\n" + LOX_LH2 + "0\nXEQ\n", 1, 0, "[XYZ] IS INVALID",
             ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kalp::testing
