// The condition lists, their cancelling words, ITR, ENT, PRN and SAY, end to
// end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/dialog_fixture.hpp"
#include "state/case_state.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

const std::string ZERO_DATE_LINE = "     COMPUTER RUN DATE   0/ 0/   0";

// The comment as FORT.3 shows it: 12 blanks and the 52 columns read.
std::string comment_line(std::string text) {
    text.resize(52, ' ');
    return std::string(12, ' ') + text;
}

std::string say_console() {
    return lines(
        {"PLEASE INPUT YOUR COMMENTS", "AN '*' IN COLUMN 1 TERMINATES COMMENT INPUT", "", ""});
}

} // namespace

TEST(Conditions, ChamberPressureDialog) {
    KalpRun r("0\nCHP\n300.\n0\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.CHAMBER_PRESSURE_COUNT, 1);
    EXPECT_FLOAT_EQ(cs.input.CHAMBER_PRESSURE(1), 300.0f);
    const std::string prompt = lines({"", "CHAMBER PRESSURE (psia) = "});
    EXPECT_EQ(r.console,
              welcome_console(0) + prompt_console() + prompt + prompt + prompt_console());
}

// Each list at its maximum: the record after the last value is the next
// control word. The prompt of each list is checked on the console.
TEST(Conditions, ListsUpToTheirMaximum) {
    struct Case {
        const char* word;
        const char* prompt;
        int maximum;
    } cases[] = {
        {"CHP", "CHAMBER PRESSURE (psia) = ", 10},
        {"EXP", "EXHAUST PRESS (psia) = ", 10},
        {"EPS", "NOZZLE EXPANSION RATIO INPUT = ", 10},
        {"TEM", "PRODUCT TEMPERATURE INPUT (K) = ", 20},
        {"DET", "INITIAL TEMPERATURE (K) = ", 10},
    };
    for (const Case& c : cases) {
        std::string answers = std::string("0\n") + c.word + "\n";
        for (int i = 1; i <= c.maximum; ++i) answers += std::to_string(200 + 100 * i) + ".\n";
        KalpRun r(answers + "NTH\nEND\n");
        ASSERT_EQ(r.status, 0) << c.word << r.diagnostics;
        const auto& in = cs.input;
        const std::string w = c.word;
        int count = w == "CHP"   ? in.CHAMBER_PRESSURE_COUNT
                    : w == "EXP" ? in.EXHAUST_PRESSURE_COUNT
                    : w == "EPS" ? in.AREA_RATIO_COUNT
                    : w == "TEM" ? in.TEMPERATURE_COUNT
                                 : in.DETONATION_COUNT;
        Real last = w == "CHP"   ? in.CHAMBER_PRESSURE(c.maximum)
                    : w == "EXP" ? in.EXHAUST_PRESSURE(c.maximum)
                    : w == "EPS" ? in.AREA_RATIO(c.maximum)
                    : w == "TEM" ? in.TEMPERATURE(c.maximum)
                                 : in.DETONATION_TEMPERATURE(c.maximum);
        EXPECT_EQ(count, c.maximum) << c.word;
        EXPECT_FLOAT_EQ(last, 200 + 100.0f * c.maximum) << c.word;
        EXPECT_TRUE(cs.run.NO_THROAT) << c.word;
        std::string prompts;
        for (int i = 1; i <= c.maximum; ++i) prompts += lines({"", c.prompt});
        EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + prompts + prompt_console() +
                                 prompt_console())
            << c.word;
    }
}

// After a full list, records that hold a value are not read as control
// words: they are named as not taken, up to a zero (or empty record) that ends
// them, which is taken too; the next control word then runs.
TEST(Conditions, ValuesBeyondAFullList) {
    struct Case {
        const char* word;
        int maximum;
        const char* tail;
        const char* message; // nullptr: none
    } cases[] = {
        {"CHP", 10, "0\n", nullptr},
        {"CHP", 10, "\n", nullptr},
        {"CHP", 10, "1100.\n", "CHP TAKES AT MOST 10 VALUES; NOT TAKEN: 1100."},
        {"EXP", 10, " 1.5 \n2.5,3.\n0\n", "EXP TAKES AT MOST 10 VALUES; NOT TAKEN: 1.5, 2.5"},
        {"EPS", 10, "-4.\n\n", "EPS TAKES AT MOST 10 VALUES; NOT TAKEN: -4."},
        {"TEM", 20, "6000.\n", "TEM TAKES AT MOST 20 VALUES; NOT TAKEN: 6000."},
        {"DET", 10, "298.15\n", "DET TAKES AT MOST 10 VALUES; NOT TAKEN: 298.15"},
    };
    for (const Case& c : cases) {
        std::string answers = std::string("1\n") + c.word + "\n";
        for (int i = 1; i <= c.maximum; ++i) answers += std::to_string(200 + 100 * i) + ".\n";
        KalpRun r(answers + c.tail + "NTH\nEND\n");
        EXPECT_TRUE(cs.run.NO_THROAT) << c.word << c.tail;
        if (c.message == nullptr) {
            EXPECT_EQ(r.status, 0) << c.word << c.tail << r.diagnostics;
            EXPECT_FALSE(r.has_report()) << c.word << c.tail;
            continue;
        }
        EXPECT_EQ(r.status, 2) << c.word << c.tail << r.diagnostics;
        std::string line = " ";
        line += c.message;
        EXPECT_EQ(r.report(), lines({line})) << c.word << c.tail;
        EXPECT_NE(r.console.find(lines({"", c.message}) + prompt_console()), std::string::npos)
            << r.console;
    }
}

// A real answer typed without a decimal point keeps its implied decimals and
// is named with the value it was read as, on the console and the report.
TEST(Conditions, AnAnswerWithoutADecimalPointIsNamed) {
    KalpRun r("1\nCHP\n1000\n2000.\n1e3\n0\nEND\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_FLOAT_EQ(cs.input.CHAMBER_PRESSURE(1), 1e-4f);
    EXPECT_FLOAT_EQ(cs.input.CHAMBER_PRESSURE(2), 2000.0f);
    EXPECT_FLOAT_EQ(cs.input.CHAMBER_PRESSURE(3), 1e-4f);
    const char* first =
        "THE ANSWER 1000 HAS NO DECIMAL POINT: IT IS READ WITH 7 IMPLIED DECIMALS AS 1.0000E-04";
    const char* third =
        "THE ANSWER 1e3 HAS NO DECIMAL POINT: IT IS READ WITH 7 IMPLIED DECIMALS AS 1.0000E-04";
    std::string first_line = " ", third_line = " ";
    first_line += first;
    third_line += third;
    EXPECT_EQ(r.report(), lines({first_line, third_line}));
    EXPECT_NE(r.console.find(
                  lines({"CHAMBER PRESSURE (psia) = ", first, "", "CHAMBER PRESSURE (psia) = ", "",
                         "CHAMBER PRESSURE (psia) = ", third})),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find(problems_console(2)), std::string::npos);
}

TEST(Conditions, ListValues) {
    struct Case {
        const char* answers;
        int count;
        float first;
        int status = 0;
    } cases[] = {
        {"EXP\n14.7\n\n", 1, 14.7f},
        // No decimal point: 300 x 10^-7, not zero, stored, and noted.
        {"EXP\n300\n0\n", 1, 3e-5f, 2},
        // A negative pressure is refused (see ValuesOutsideTheirRange).
        {"EXP\n-5.\n0\n", 0, 0.0f, 2},
        {"EXP\n1.,2.,3.\n0\n", 1, 1.0f}, // only the first field of a record
        {"EXP\n10.\n20.\n0\nEXP\n30.\n0\n", 1, 30.0f},
        {"EXP\n10.\n20.\n0\nNEX\n", 0, 10.0f},
        // A zero first value changes nothing.
        {"EXP\n10.\n20.\n0\nEXP\n0\n", 2, 10.0f},
    };
    for (const Case& c : cases) {
        KalpRun r(std::string("0\n") + c.answers + "END\n");
        ASSERT_EQ(r.status, c.status) << c.answers << r.diagnostics;
        EXPECT_EQ(cs.input.EXHAUST_PRESSURE_COUNT, c.count) << c.answers;
        EXPECT_FLOAT_EQ(cs.input.EXHAUST_PRESSURE(1), c.first) << c.answers;
    }
}

// A value outside its physical range is refused with a line naming it, on
// the console and the report, and takes no place in its list, which goes on
// with the next record; a product temperature above the fits is taken with a
// note.
TEST(Conditions, ValuesOutsideTheirRange) {
    struct Case {
        const char* answers;
        std::vector<float> taken;
        std::vector<std::string> lines; // on the report (and the console)
        int status;
    } cases[] = {
        {"CHP\n1000.\n-5.\n500.\n0\n",
         {1000, 500},
         {" CHP: A CHAMBER PRESSURE OF     -5.0000 PSIA IS NOT TAKEN: IT MUST BE ABOVE   0.0 "
          "PSIA."},
         2},
        {"EXP\n-14.696\n14.696\n0\n",
         {14.696f},
         {" EXP: AN EXHAUST PRESSURE OF    -14.6960 PSIA IS NOT TAKEN: IT MUST BE ABOVE   0.0 "
          "PSIA."},
         2},
        {"EPS\n1.\n0.5\n-3.\n1.01\n0\n",
         {1.01f},
         {" EPS: AN AREA RATIO OF      1.0000 IS NOT TAKEN: IT MUST BE ABOVE   1.0.",
          " EPS: AN AREA RATIO OF      0.5000 IS NOT TAKEN: IT MUST BE ABOVE   1.0.",
          " EPS: AN AREA RATIO OF     -3.0000 IS NOT TAKEN: IT MUST BE ABOVE   1.0."},
         2},
        {"TEM\n150.\n199.9\n200.\n0\n",
         {200},
         {" TEM: A PRODUCT TEMPERATURE OF    150.0000 K IS NOT TAKEN: THE DATA FILE'S FITS HOLD "
          "FROM 200.0 K.",
          " TEM: A PRODUCT TEMPERATURE OF    199.9000 K IS NOT TAKEN: THE DATA FILE'S FITS HOLD "
          "FROM 200.0 K."},
         2},
        {"TEM\n6000.\n7000.\n0\n",
         {6000, 7000},
         {" TEM: A PRODUCT TEMPERATURE OF   7000.0000 K LIES BEYOND THE DATA FILE'S FITS (UP TO "
          "6000.0 K): THE PROPERTIES ARE EXTENDED TO IT."},
         0},
        {"DET\n-298.15\n298.15\n0\n",
         {298.15f},
         {" DET: AN INITIAL TEMPERATURE OF   -298.1500 K IS NOT TAKEN: IT MUST BE ABOVE   0.0 K."},
         2},
    };
    for (const Case& c : cases) {
        KalpRun r(std::string("1\n") + c.answers + "END\n");
        EXPECT_EQ(r.status, c.status) << c.answers << r.diagnostics;
        std::string report;
        for (const auto& l : c.lines) {
            report += l + "\n";
            EXPECT_NE(r.console.find(l.substr(1) + "\n"), std::string::npos) << c.answers;
        }
        EXPECT_EQ(r.report(), report) << c.answers;
        const auto& in = cs.input;
        const std::string w(c.answers, 3);
        const int count = w == "CHP"   ? in.CHAMBER_PRESSURE_COUNT
                          : w == "EXP" ? in.EXHAUST_PRESSURE_COUNT
                          : w == "EPS" ? in.AREA_RATIO_COUNT
                          : w == "TEM" ? in.TEMPERATURE_COUNT
                                       : in.DETONATION_COUNT;
        ASSERT_EQ(count, static_cast<int>(c.taken.size())) << c.answers;
        for (int i = 1; i <= count; ++i) {
            const Real v = w == "CHP"   ? in.CHAMBER_PRESSURE(i)
                           : w == "EXP" ? in.EXHAUST_PRESSURE(i)
                           : w == "EPS" ? in.AREA_RATIO(i)
                           : w == "TEM" ? in.TEMPERATURE(i)
                                        : in.DETONATION_TEMPERATURE(i);
            EXPECT_FLOAT_EQ(v, c.taken[static_cast<std::size_t>(i - 1)]) << c.answers << i;
        }
    }
}

// An iteration limit below 1 would let no point converge: it is refused and
// the limit stays as it was.
TEST(Conditions, IterationLimitBelowOneIsRefused) {
    for (const char* limit : {"0", "-3"}) {
        KalpRun r(std::string("1\nITR\n75\nITR\n") + limit + "\nEND\n");
        EXPECT_EQ(r.status, 2) << limit;
        EXPECT_EQ(cs.input.ITMAX, 75) << limit;
        const std::string line = std::string(" ITR: AN ITERATION LIMIT OF") +
                                 std::string(11 - std::string(limit).size(), ' ') + limit +
                                 " IS NOT TAKEN: IT MUST BE AT LEAST 1. THE LIMIT STAYS AT    75.";
        EXPECT_NE(r.report().find(line + "\n"), std::string::npos) << limit << r.report();
        EXPECT_NE(r.console.find(line.substr(1) + "\n"), std::string::npos) << limit;
        EXPECT_EQ(r.report().find("SET AT  75"), r.report().rfind("SET AT  75")) << limit;
    }
}

// CHP and TEM answered at once with 0 leave the start-up chamber pressure and
// the adiabatic mode in force.
TEST(Conditions, ZeroFirstValueChangesNothing) {
    KalpRun r("0\nCHP\n0\nTEM\n0\nDET\n\nEPS\n0\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto& in = cs.input;
    EXPECT_EQ(in.CHAMBER_PRESSURE_COUNT, 1);
    EXPECT_FLOAT_EQ(in.CHAMBER_PRESSURE(1), 1000.0f);
    EXPECT_FALSE(in.TEMPERATURE_OPTION);
    EXPECT_EQ(in.TEMPERATURE_COUNT, 1);
    EXPECT_FLOAT_EQ(in.TEMPERATURE(1), 0.0f);
    EXPECT_EQ(in.DETONATION_COUNT, 0);
    EXPECT_EQ(in.AREA_RATIO_COUNT, 0);
}

TEST(Conditions, TemperatureModeAndCancelling) {
    KalpRun r("0\nTEM\n3000.\n2500.\n0\nEND\n");
    EXPECT_TRUE(cs.input.TEMPERATURE_OPTION);
    EXPECT_EQ(cs.input.TEMPERATURE_COUNT, 2);
    EXPECT_FLOAT_EQ(cs.input.TEMPERATURE(2), 2500.0f);

    struct Case {
        const char* words;
        int temperature_count;
        bool temperature_option;
        int area_ratio_count, detonation_count;
    } cases[] = {
        {"TEM\n3000.\n2500.\n0\nNTE", 1, false, 0, 0},
        {"EPS\n10.\n0\nNEP", 1, false, 0, 0},
        {"EPS\n10.\n25.\n0", 1, false, 2, 0},
        {"DET\n298.\n0\nNDE", 1, false, 0, 0},
        {"DET\n298.\n0", 1, false, 0, 1},
    };
    for (const Case& c : cases) {
        KalpRun r2(std::string("0\n") + c.words + "\nEND\n");
        ASSERT_EQ(r2.status, 0) << c.words << r2.diagnostics;
        EXPECT_EQ(cs.input.TEMPERATURE_COUNT, c.temperature_count) << c.words;
        EXPECT_EQ(cs.input.TEMPERATURE_OPTION, c.temperature_option) << c.words;
        EXPECT_EQ(cs.input.AREA_RATIO_COUNT, c.area_ratio_count) << c.words;
        EXPECT_EQ(cs.input.DETONATION_COUNT, c.detonation_count) << c.words;
    }
}

TEST(Conditions, IterationLimit) {
    KalpRun r("1\nITR\n75\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.ITMAX, 75);
    EXPECT_EQ(r.report(), lines({
                              "1THE COUNTER TO LIMIT THE NUMBER OF",
                              " ITERATIONS IS NOW SET AT   75.  ANY DATA",
                              " POINT WHICH EXCEEDS THIS COUNTER SHOULD",
                              " BE VIEWED CRITICALLY BEFORE ACCEPTANCE.",
                          }));
    // No prompt: the console shows only the next prompt.
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + prompt_console());

    // With the report on the console the four lines go there, the first on a
    // new page.
    KalpRun s("0\nITR\n12345\nEND\n");
    EXPECT_EQ(cs.input.ITMAX, 12345);
    EXPECT_EQ(s.console, welcome_console(0) + prompt_console() + "\f" +
                             lines({
                                 "THE COUNTER TO LIMIT THE NUMBER OF",
                                 "ITERATIONS IS NOW SET AT ****.  ANY DATA",
                                 "POINT WHICH EXCEEDS THIS COUNTER SHOULD",
                                 "BE VIEWED CRITICALLY BEFORE ACCEPTANCE.",
                             }) +
                             prompt_console());
}

// A limit that would let a point that never converges run without end (and
// overflow the iteration count at 2**31 - 1) is lowered to 99999, with a line
// that says so; the same run then solves a case that cannot converge and
// reports the point as over the limit.
TEST(Conditions, IterationLimitAboveTheLargestIsLowered) {
    KalpRun r("1\nITR\n2147483647\nEND\n");
    ASSERT_EQ(r.status, 2) << r.diagnostics; // the limit not taken
    EXPECT_EQ(cs.input.ITMAX, 99999);
    EXPECT_EQ(r.report(), lines({
                              "1THE COUNTER TO LIMIT THE NUMBER OF",
                              " ITERATIONS IS NOW SET AT ****.  ANY DATA",
                              " POINT WHICH EXCEEDS THIS COUNTER SHOULD",
                              " BE VIEWED CRITICALLY BEFORE ACCEPTANCE.",
                              " A LIMIT ABOVE 99999 IS NOT TAKEN: THE LIMIT IS 99999.",
                          }));
    KalpRun s("1\nITR\n99999\nEND\n");
    EXPECT_EQ(cs.input.ITMAX, 99999);
    EXPECT_EQ(s.report().find("NOT TAKEN"), std::string::npos);

    // An enthalpy of 1E30 kcal/100 g gives no finite correction: every point
    // ends at once as over the limit, and the run goes on to END.
    std::ifstream data(std::string(KALP_SOURCE_DIR) + "/data/PYRCAL.DAT", std::ios::binary);
    std::stringstream pyrcal;
    pyrcal << data.rdbuf();
    KalpRun t("1\nITR\n2147483647\nLIB\n\nH2\n0.,0.\nH ,2.,\nO2\n0.,0.\nO ,2.,\n*\n"
              "MOL\n2.,1.\n0\nENT\n1.E30\nEXP\n14.696\n0\nXEQ\nEND\n",
              "", pyrcal.str());
    ASSERT_EQ(t.status, 2) << t.diagnostics; // the limit, and the point not converged
    EXPECT_NE(t.console.find("KALP IS THROUGH EXECUTING"), std::string::npos);
    EXPECT_NE(t.console.find("THIS CASE TERMINATED BECAUSE THE LAST SET DID NOT CONVERGE"),
              std::string::npos);
    EXPECT_NE(t.console.find("KALP: THE REPORT NAMES 2 PROBLEMS"), std::string::npos);
}

TEST(Conditions, EnthalpyAndPrintThreshold) {
    KalpRun r("0\nENT\n-250.5\nPRN\n0.001\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_TRUE(cs.run.ENTHALPY_OPTION);
    EXPECT_FLOAT_EQ(cs.input.REACTANT_ENTHALPY, -250.5f);
    EXPECT_FLOAT_EQ(cs.input.PRINT_THRESHOLD, 0.001f);
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() +
                             lines({"", "REACTANT ENTHALPY (kcal/100g) = "}) + prompt_console() +
                             lines({"", "LOWER LIMIT FOR PRINTING SPECIE PRODUCT = "}) +
                             prompt_console());
    KalpRun s("0\nENT\n5.\nNEN\nPRN\n-1.\nEND\n");
    EXPECT_FALSE(cs.run.ENTHALPY_OPTION);
    EXPECT_FLOAT_EQ(cs.input.REACTANT_ENTHALPY, 5.0f);
    EXPECT_FLOAT_EQ(cs.input.PRINT_THRESHOLD, -1.0f);
}

TEST(Say, TwoCommentsOnFile) {
    KalpRun r("1\nSAY\nFIRST COMMENT\n*X is not the end\n*\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.report(), lines({ZERO_DATE_LINE, comment_line("FIRST COMMENT"),
                                 comment_line("*X is not the end")}));
    EXPECT_EQ(cs.input.COMMENT_LINE_COUNT, 2);
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + say_console() + prompt_console());
}

// Only columns 1-52 are kept.
TEST(Say, LongLineIsCut) {
    const std::string text(60, 'A');
    KalpRun r("1\nSAY\n" + text + "\n*   \nEND\n");
    EXPECT_EQ(r.report(), lines({ZERO_DATE_LINE, comment_line(text.substr(0, 52))}));
}

// After the 40th comment a new date line starts, and the console instructions
// are repeated; the 41st comment follows it.
TEST(Say, FortyOneCommentsOnFile) {
    std::string answers = "1\nSAY\n";
    std::vector<std::string> expected = {ZERO_DATE_LINE};
    for (int i = 1; i <= 41; ++i) {
        answers += "COMMENT " + std::to_string(i) + "\n";
        if (i == 41) expected.push_back(ZERO_DATE_LINE);
        expected.push_back(comment_line("COMMENT " + std::to_string(i)));
    }
    KalpRun r(answers + "*\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    std::string report;
    for (const auto& l : expected) report += l + "\n";
    EXPECT_EQ(r.report(), report);
    EXPECT_EQ(cs.input.COMMENT_LINE_COUNT, 1);
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + say_console() + say_console() +
                             prompt_console());
}

// With the report on the console: the date line there, the comments read up
// to the asterisk and not shown, however many.
TEST(Say, OnTheConsole) {
    std::string answers = "0\nSAY\n";
    for (int i = 1; i <= 41; ++i) answers += "COMMENT " + std::to_string(i) + "\n";
    KalpRun r(answers + "*\nNTH\nEND\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + lines({ZERO_DATE_LINE.substr(1)}) +
                             say_console() + prompt_console() + prompt_console());
    EXPECT_EQ(cs.input.COMMENT_LINE_COUNT, 0);
    EXPECT_TRUE(cs.run.NO_THROAT);
    EXPECT_FALSE(r.has_report());
}
