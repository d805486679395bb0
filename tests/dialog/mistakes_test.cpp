// Plausible mistakes in an answer file, made on the AP/Al/HTPB example with
// the project's data file: each is read as meant, with the example's figures,
// or named on the console and the report with exit status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "perf/run_fixture.hpp"

using kalp::testing::Column;
using kalp::testing::RunResult;

namespace {

class Mistakes : public kalp::testing::WholeRun {
  protected:
    // The example's answer file with `from` replaced by `to` (each once).
    std::string edited(const std::vector<std::pair<std::string, std::string>>& edits) {
        std::string input = slurp(source() / "examples" / "ap-al-htpb" / "INPUT.DAT");
        for (const auto& [from, to] : edits) {
            const auto at = input.find(from);
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) input.replace(at, from.size(), to);
        }
        return input;
    }
};

std::string figures(const RunResult& r) {
    std::string s;
    for (const Column& c : r.columns()) {
        s += c.label + " P " + std::to_string(c.p) + " ISP " + std::to_string(c.isp) + " T " +
             std::to_string(c.t) + " MW " + std::to_string(c.mw) + "\n";
    }
    for (double c : r.cstar()) s += "CSTAR " + std::to_string(c) + "\n";
    return s;
}

} // namespace

// Read as meant: the figures of the example itself (Isp 264.1 s at 14.696
// psia), and no problem named.
TEST_F(Mistakes, ReadAsMeant) {
    const RunResult example = run_example("ap-al-htpb");
    ASSERT_EQ(example.status, 0) << example.diagnostics;
    ASSERT_EQ(example.columns().size(), 3u);
    EXPECT_NEAR(example.columns()[2].isp, 264.1, 0.05);
    const std::string expected = figures(example);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
    } cases[] = {
        {"Al", {{"AL,1.,", "Al,1.,"}}},
        {"al", {{"AL,1.,", "al,1.,"}}},
        {"a blank before a pair", {{"CL,1.,O ,4.,", "CL,1., O ,4.,"}}},
        {"symbols without their blank", {{"N ,1.,H ,4.,CL,1.,O ,4.,", "N,1.,H,4.,CL,1.,O,4.,"}}},
        {"blanks for the commas",
         {{"C ,7.3165,H ,10.336,O ,0.1063,", "C 7.3165,H 10.336,O 0.1063,"}}},
        {"tabs", {{"N ,1.,H ,4.,", "N\t,1.,\tH ,4.,"}, {"68.,18.,14.", "68.,\t18.,14."}}},
        {"an element named twice", {{"N ,1.,H ,4.,", "N ,1.,H ,2.,H ,2.,"}}},
        {"numbers as scripts print them",
         {{"68.,18.,14.", "68.00000000000001,18.000000000000004,14."}}},
        {"control words in lower case", {{"WTS", "wts"}, {"XEQ", "Xeq"}}},
        {"a byte-order mark",
         {{"1\n", "\xEF\xBB\xBF"
                  "1\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run(edited(c.edits));
        EXPECT_EQ(r.status, 0) << r.diagnostics << r.console;
        EXPECT_EQ(figures(r), expected);
    }
}

// Named: a message on the console and the report naming the value, and exit
// status 2.
TEST_F(Mistakes, NamedOnTheConsoleAndTheReport) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> edits;
        std::string message;
    } cases[] = {
        {"a symbol that matches nothing",
         {{"AL,1.,", "Zz,1.,"}},
         "THE REACTANT AL IS NOT TAKEN: THE ELEMENT Zz IS NOT IN THE ELEMENT TABLE."},
        {"a pressure without its point",
         {{"CHP\n1000.", "CHP\n1000"}},
         "THE ANSWER 1000 HAS NO DECIMAL POINT: IT IS READ WITH 7 IMPLIED DECIMALS AS 1.0000E-04"},
        {"a twelfth pair",
         {{"AL,1.,", "AL,1.,AL,0.,AL,0.,AL,0.,AL,0.,AL,0.,AL,0.,AL,0.,AL,0.,AL,0.,AL,0.,AL,0.,"}},
         "THE REACTANT AL IS NOT TAKEN: ITS COMPOSITION HOLDS MORE THAN 11 PAIRS (NOT READ: "
         "AL,0.,)."},
        {"an eleventh chamber pressure",
         {{"CHP\n1000.\n0\n", "CHP\n1.\n2.\n3.\n4.\n5.\n6.\n7.\n8.\n9.\n10.\n11.\n0\n"}},
         "CHP TAKES AT MOST 10 VALUES; NOT TAKEN: 11."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = run(edited(c.edits));
        EXPECT_EQ(r.status, 2) << r.diagnostics;
        EXPECT_NE(r.console.find("\n" + c.message + "\n"), std::string::npos) << r.console;
        EXPECT_GE(r.count(" " + c.message), 1) << c.message;
    }
}
