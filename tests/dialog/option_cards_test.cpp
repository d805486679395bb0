// The card words of FOR002.DAT for optimisation, tabulation and the derived
// quantities, end to end: the card-file warning, the report lines, the items
// left in the case state, and the chaining to the word of a terminating card.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dialog/dialog_fixture.hpp"
#include "state/case_state.hpp"
#include "state/physics.hpp"

using namespace kalp;
using namespace kalp::test;

namespace {

const std::string ZERO_DATE_LINE = "     COMPUTER RUN DATE   0/ 0/   0";

// A card: columns 1-3 the word field, then fields of 8 columns.
std::string card(const std::string& word, std::initializer_list<std::string> fields) {
    std::string c = word;
    c.resize(3, ' ');
    for (const auto& f : fields) {
        std::string field(8, ' ');
        field.replace(8 - f.size(), f.size(), f);
        c += field;
    }
    return c + "\n";
}

// A TAB entry card: species name in columns 4-11, row in 14-17, column in
// 18-25.
std::string tab_card(const std::string& name, int row, int column) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "   %-8s  %4d%8d\n", name.c_str(), row, column);
    return buf;
}

std::string numbered(const char* prefix, int i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

} // namespace

TEST(CardWords, WarningOnTheConsoleBeforeTheFirstCard) {
    // The report is on the console; the card file is missing: the warning is
    // written, then the read ends the run naming FOR002.DAT.
    KalpRun r("0\nSOP\nEND\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.console, welcome_console(0) + prompt_console() + card_warning_console());
    EXPECT_NE(r.diagnostics.find("FOR002.DAT"), std::string::npos) << r.diagnostics;
}

// Two card pairs and a card holding NTH: two relations on basis 1 with one
// formulation, the report lines, and NTH executed at once.
TEST(Opt, TwoPairsThenAWord) {
    const std::string cards = card("", {"1.", "1."}) + card("", {"50.", "5.", "20.", "80."}) +
                              card("", {"1.", "-2.", "0.5"}) + card("", {"0.", "1.", "-1.", "1."}) +
                              card("NTH", {});
    KalpRun r("1\nSEL\n1,2\nOPT\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    const auto& in = cs.input;
    EXPECT_EQ(in.OPT_VARIABLE_COUNT, 2);
    EXPECT_EQ(in.PROPORTION_BASIS, ProportionBasis::WEIGHT);
    EXPECT_EQ(in.FORMULATION_COUNT, 1);
    EXPECT_FLOAT_EQ(in.OPT_COEFFICIENT(2, 2), -2.0f);
    EXPECT_FLOAT_EQ(in.OPT_COEFFICIENT(2, 3), 0.5f);
    EXPECT_FLOAT_EQ(in.OPT_START(1), 50.0f);
    EXPECT_FLOAT_EQ(in.OPT_STEP(1), 5.0f);
    EXPECT_FLOAT_EQ(in.OPT_LOWER(1), 20.0f);
    EXPECT_FLOAT_EQ(in.OPT_UPPER(1), 80.0f);
    EXPECT_FLOAT_EQ(in.OPT_LOWER(2), -1.0f);
    EXPECT_TRUE(cs.run.NO_THROAT);
    EXPECT_EQ(r.report(), lines({
                              ZERO_DATE_LINE,
                              "           OPTIMIZATION INPUT",
                              "       1.000    1.000",
                              "      50.000    5.000   20.000   80.000",
                              "       1.000   -2.000",
                              "       0.000    1.000   -1.000    1.000",
                          }));
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() +
                             lines({"", "", "NOW, SPECIFY WHICH LIBRARY INGREDIENTS THIS RUN NEEDS",
                                    "LIST THE INDEXES SEPARATED BY COMMAS "}) +
                             prompt_console() + card_warning_console() + prompt_console());
}

TEST(Opt, BasisOfEachWord) {
    for (auto [word, basis] : {std::pair{"OPT", ProportionBasis::WEIGHT},
                               {"MOP", ProportionBasis::MOLES},
                               {"VOP", ProportionBasis::VOLUME}}) {
        const std::string cards = card("", {"1."}) + card("", {"1.", "1.", "0.", "2."}) + "NTH\n";
        KalpRun r(std::string("0\nWTS\n60.,40.\n30.,70.\n0\n") + word + "\nEND\n", cards);
        ASSERT_EQ(r.status, 0) << word << r.diagnostics;
        EXPECT_EQ(cs.input.PROPORTION_BASIS, basis) << word;
        EXPECT_EQ(cs.input.FORMULATION_COUNT, 1) << word;
        EXPECT_EQ(cs.input.OPT_VARIABLE_COUNT, 1) << word;
        // Formulation 1 is left as it was.
        EXPECT_FLOAT_EQ(cs.input.PROPORTION(1, 1), 60.0f) << word;
    }
}

// VOP then WTS: the basis becomes 1 and the optimisation is cancelled.
TEST(Opt, VopThenWts) {
    const std::string cards = card("", {"1."}) + card("", {"1.", "1.", "0.", "2."}) + "NTH\n";
    KalpRun r("0\nVOP\nWTS\n60.,40.\n0\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.PROPORTION_BASIS, ProportionBasis::WEIGHT);
    EXPECT_EQ(cs.input.OPT_VARIABLE_COUNT, 0);
    EXPECT_EQ(cs.input.FORMULATION_COUNT, 1);
}

// A word on the first card: nothing changes, no report line, and the word is
// executed.
TEST(Opt, WordOnTheFirstCardChangesNothing) {
    KalpRun r("1\nWTS\n60.,40.\n30.,70.\n0\nMOP\nEND\n", "NTH\n");
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.PROPORTION_BASIS, ProportionBasis::WEIGHT);
    EXPECT_EQ(cs.input.FORMULATION_COUNT, 2);
    EXPECT_EQ(cs.input.OPT_VARIABLE_COUNT, 0);
    EXPECT_TRUE(cs.run.NO_THROAT);
    EXPECT_FALSE(r.has_report());
}

// Nine pairs: the prompt follows and the next card stays in the card file
// for the next card word.
TEST(Opt, NinePairs) {
    std::string cards;
    for (int v = 1; v <= 9; ++v)
        cards += card("", {numbered("", v) + "."}) + card("", {"1.", "1.", "0.", "2."});
    cards += card("", {"7"}) + "NTH\n";
    KalpRun r("0\nOPT\nSOP\nEND\n", cards);
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_EQ(cs.input.OPT_VARIABLE_COUNT, 9);
    EXPECT_FLOAT_EQ(cs.input.OPT_COEFFICIENT(9, 1), 9.0f);
    EXPECT_EQ(cs.input.SOP_ROW, 7);
    EXPECT_FALSE(cs.run.NO_THROAT);
}

TEST(Sop, ResultsEntryToMaximise) {
    KalpRun r("0\nSOP\nEND\n", card("", {"2", "1"}));
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_TRUE(cs.input.SOP_OPTION);
    EXPECT_EQ(cs.input.SOP_ROW, 2);
    EXPECT_EQ(cs.input.SOP_COLUMN, 1);
    KalpRun s("0\nSOP\nNSO\nEND\n", card("", {"2", "1"}));
    EXPECT_FALSE(cs.input.SOP_OPTION);
}

// A card that carries a word: the blank-word report, and the entry and the
// option stay as they were.
TEST(Sop, CardWithAWord) {
    KalpRun r("1\nSOP\nSOP\nEND\n", card("", {"2", "1"}) + card("XEQ", {"5", "6"}));
    ASSERT_EQ(r.status, 2) << r.diagnostics;
    EXPECT_TRUE(cs.input.SOP_OPTION);
    EXPECT_EQ(cs.input.SOP_ROW, 2);
    EXPECT_EQ(cs.input.SOP_COLUMN, 1);
    EXPECT_EQ(r.report(), " THERE ARE MORE CARDS THAN ALLOWED FOLLOWING A CONTROLCARD.\n");
    EXPECT_EQ(r.console, welcome_console(1) + prompt_console() + card_warning_console() +
                             prompt_console() + card_warning_console() + blank_word_console() +
                             prompt_console() + problems_console(1));
}

TEST(Dve, WeightOverVolume) {
    KalpRun r("0\nDVE\nEND\n", card("", {"1000.", "20."}) + card("", {"2", "3"}));
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_FLOAT_EQ(cs.input.DVE_RATIO, 50.0f);
    EXPECT_EQ(cs.input.DVE_ROW, 2);
    EXPECT_EQ(cs.input.DVE_COLUMN, 3);
    EXPECT_TRUE(cs.input.DVE_OPTION);
}

TEST(Dve, RefusedCards) {
    struct Case {
        const char* name;
        std::string cards;
        const char* console;
    } cases[] = {
        {"word on card 1", card("END", {"1000.", "20."}),
         "MORE ITEMS SPECIFIED THAN THIS OPTION PERMITS\n"},
        {"word on card 2", card("", {"1000.", "20."}) + card("NTH", {"2", "3"}),
         "MORE ITEMS SPECIFIED THAN THIS OPTION PERMITS\n"},
        {"zero volume", card("", {"1000.", "0."}) + card("", {"2", "3"}),
         "DVE: A PROPELLANT VOLUME OF ZERO GIVES NO BURNOUT WEIGHT PER VOLUME; THE CARDS ARE "
         "IGNORED.\n"},
    };
    for (const Case& c : cases) {
        KalpRun r("0\nDVE\nEND\n", c.cards);
        ASSERT_EQ(r.status, 2) << c.name << r.diagnostics;
        EXPECT_FALSE(cs.input.DVE_OPTION) << c.name;
        EXPECT_FLOAT_EQ(cs.input.DVE_RATIO, 0.0f) << c.name;
        EXPECT_EQ(cs.input.DVE_ROW, 0) << c.name;
        EXPECT_NE(r.console.find(c.console), std::string::npos) << c.name;
        // The word of the card is not executed.
        EXPECT_FALSE(cs.run.NO_THROAT) << c.name;
    }
}

// T = 400 R, Mach 2: AAG_VELOCITY = sqrt(400) x 49.02 x 2 / 32.174 s.
TEST(Aag, FlightVelocityOverGravity) {
    KalpRun r("0\nAAG\nEND\n", card("", {"400.", "2."}) + card("", {"2", "1"}));
    ASSERT_EQ(r.status, 0) << r.diagnostics;
    EXPECT_NEAR(cs.input.AAG_VELOCITY, 20.0 * 49.02 * 2.0 / phys::G0, 1e-4);
    EXPECT_FLOAT_EQ(cs.input.AAG_MACH, 2.0f);
    EXPECT_EQ(cs.input.AAG_ROW, 2);
    EXPECT_EQ(cs.input.AAG_COLUMN, 1);
    EXPECT_TRUE(cs.input.AAG_OPTION);
    KalpRun s("0\nAAG\nNAA\nEND\n", card("", {"400.", "2."}) + card("", {"2", "1"}));
    EXPECT_FALSE(cs.input.AAG_OPTION);
    KalpRun t("0\nAAG\nEND\n", card("", {"400.", "2."}) + card("RED", {"2", "1"}));
    EXPECT_FALSE(cs.input.AAG_OPTION);
    EXPECT_NE(t.console.find(blank_word_console()), std::string::npos);
}

// Three entries and a card holding NTH, on a fresh tape: the tabulation is
// open, the tape rewound, and NTH runs at once.
TEST(Tab, ThreeEntriesThenAWord) {
    const std::string cards =
        tab_card("CO2", 0, 1) + tab_card("", 2, 3) + tab_card("AL2O3(L)", 25, 6) + "NTH\n";
    KalpRun r("0\nTAB\n", cards);
    // The run ends at the end of INPUT.DAT, leaving the state as TAB left it.
    EXPECT_NE(r.diagnostics.find("INPUT.DAT"), std::string::npos);
    const auto& in = cs.input;
    EXPECT_EQ(in.TAB_COUNT, 3);
    EXPECT_EQ(in.TAB_NAME1(1), Word("CO2"));
    EXPECT_EQ(in.TAB_NAME2(1), Word(""));
    EXPECT_EQ(in.TAB_ROW(1), 0);
    EXPECT_EQ(in.TAB_COLUMN(1), 1);
    EXPECT_EQ(in.TAB_ROW(2), 2);
    EXPECT_EQ(in.TAB_COLUMN(2), 3);
    EXPECT_EQ(in.TAB_NAME1(3), Word("AL2O"));
    EXPECT_EQ(in.TAB_NAME2(3), Word("3(L)"));
    EXPECT_EQ(in.TAB_ROW(3), 25);
    EXPECT_EQ(in.TAB_PENDING, 1);
    EXPECT_TRUE(cs.tape.TAPE_USED);
    EXPECT_FALSE(cs.tape.TAPE_HEADER_DONE);
    EXPECT_EQ(cs.tape.FIRST_FILE, 0);
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// Ten entries: the prompt follows and the eleventh card stays unread; the
// next TAB replaces the entries from entry 1 with it.
TEST(Tab, TenEntries) {
    std::string cards;
    for (int i = 1; i <= 10; ++i) cards += tab_card(numbered("S", i), i, 1);
    cards += tab_card("ELEVEN", 11, 2) + "NTH\n";
    KalpRun r("0\nTAB\nNPA\nTAB\n", cards);
    EXPECT_EQ(cs.input.TAB_COUNT, 1);
    EXPECT_EQ(cs.input.TAB_NAME1(1), Word("ELEV"));
    EXPECT_EQ(cs.input.TAB_NAME1(10), Word("S10"));
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// A word on the first card changes nothing, even a count of 10 kept from an
// earlier TAB, and the word is executed.
TEST(Tab, WordOnTheFirstCard) {
    std::string cards;
    for (int i = 1; i <= 10; ++i) cards += tab_card(numbered("S", i), i, 1);
    KalpRun r("0\nTAB\nNTA\nTAB\n", cards + "NTH\n");
    EXPECT_EQ(cs.input.TAB_COUNT, 0);
    EXPECT_TRUE(cs.tape.TAPE_HEADER_DONE);
    EXPECT_TRUE(cs.run.NO_THROAT);

    KalpRun s("0\nTAB\n", "NTH\n");
    EXPECT_EQ(cs.input.TAB_COUNT, 0);
    EXPECT_EQ(cs.input.TAB_PENDING, 0);
    EXPECT_FALSE(cs.tape.TAPE_USED);
    EXPECT_TRUE(cs.run.NO_THROAT);
}

// END with a tabulation pending closes the tape first: the closing lines are
// on the report.
TEST(Tab, EndClosesThePendingTabulation) {
    KalpRun r("1\nTAB\nEND\n", tab_card("CO2", 0, 1) + "END\n");
    EXPECT_NE(r.report().find("FILES  1 THROUGH  0 HAVE BEEN CREATED."), std::string::npos)
        << r.report();
}

// Card words that end each other's lists for ever run as a loop: the run
// ends at the end of the card file with its diagnostic.
TEST(CardWords, EndlessChainEndsAtTheEndOfTheCardFile) {
    std::string cards;
    constexpr int N = 20000;
    for (int i = 0; i < N; ++i) cards += i % 2 == 0 ? "OPT\n" : "TAB\n";
    KalpRun r("0\nTAB\n", cards);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.diagnostics.find("FOR002.DAT"), std::string::npos) << r.diagnostics;
    std::size_t warnings = 0;
    for (std::size_t p = r.console.find("NOT YET RESTRUCTURED"); p != std::string::npos;
         p = r.console.find("NOT YET RESTRUCTURED", p + 1))
        ++warnings;
    EXPECT_EQ(warnings, std::size_t{N + 1});
}
