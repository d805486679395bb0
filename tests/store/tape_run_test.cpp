// Whole runs that use the results tape, on gaseous hydrogen and oxygen: the
// records each word leaves on FORT.9 (read back byte by byte), and the closing
// lines and listing on the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "run_dir.hpp"
#include "support/cards.hpp"
#include "tools/tape_listing.hpp"

using namespace kalp::test;
using kalp::testing::expect_csv_matches_listing;
using kalp::testing::values_card;

namespace {

const std::string LIBRARY = "1\nLIB\n\nH2\n0.,0.\nH ,2.,\nO2\n0.,0.\nO ,2.,\n*\n";

// A TAB card: name in columns 4-11, row in 14-17, column in 18-25.
std::string tab_card(const char* name, int row, int column) {
    char b[64];
    std::snprintf(b, sizeof b, "   %-8s  %4d%8d\n", name, row, column);
    return b;
}
std::string range_card(const char* word, int first, int last) {
    char b[64];
    std::snprintf(b, sizeof b, "%-3s%8d%8d\n", word, first, last);
    return b;
}
const std::string TAB_CARDS = tab_card("ISP", 2, 2) + tab_card("H2O", 0, 1);

// "(1X,A2,14F9.3)" of a listing row.
std::string row(const char* mark, const std::vector<float>& v) {
    std::string s = std::string(" ") + mark;
    char b[16];
    for (float x : v) {
        std::snprintf(b, sizeof b, "%9.3f", double(x));
        s += b;
    }
    return s;
}
std::vector<float> reals(const RawRecord& r) {
    std::vector<float> v;
    for (std::size_t i = 1; i < r.items.size(); ++i) v.push_back(r.real(i));
    return v;
}

void expect_words(const RawRecord& r, int count, const std::vector<std::string>& words) {
    ASSERT_EQ(r.items.size(), 1 + words.size());
    EXPECT_EQ(r.integer(0), count);
    for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(r.word(1 + i), words[i]);
}
void expect_block_head(const std::vector<RawRecord>& t, std::size_t at, int formulations,
                       int variables) {
    ASSERT_EQ(t[at].items.size(), 1u);
    EXPECT_EQ(t[at].integer(0), 2); // selected count
    ASSERT_EQ(t[at + 1].items.size(), 6u);
    EXPECT_EQ(t[at + 1].integer(0), formulations);
    EXPECT_EQ(t[at + 1].integer(1), variables);
    EXPECT_EQ(t[at + 1].integer(2), 1);
    EXPECT_EQ(t[at + 1].integer(3), 2);
    EXPECT_EQ(t[at + 1].real(4), 1000.0f); // psia
    EXPECT_EQ(t[at + 1].real(5), 0.0f);    // no product temperature
}

} // namespace

TEST(TapeRun, TabTwoCasesAndRedWithZeros) {
    RunDir r;
    r.write("INPUT.DAT", LIBRARY + "MOL\n2.,1.\n0\nTAB\nXEQ\nRED\nEND\n");
    r.write("FOR002.DAT", TAB_CARDS + "XEQ\n" + range_card("RED", 0, 0));
    ASSERT_EQ(r.run(), 0) << r.diagnostics;

    const auto t = records(r.tape_bytes());
    ASSERT_EQ(t.size(), 10u);
    EXPECT_EQ(t[0].items, (std::vector<std::uint32_t>{101}));
    expect_words(t[1], 2, {"H2  ", "    ", "O2  ", "    "});
    expect_words(t[2], 2, {"ISP ", "    ", "H2O ", "    "});
    for (std::size_t at : {3u, 6u}) {
        expect_block_head(t, at, 1, 0);
        const RawRecord& f = t[at + 2];
        ASSERT_EQ(f.items.size(), 6u);
        EXPECT_EQ(f.integer(0), 0);
        EXPECT_NEAR(f.real(1), 2.0f, 1e-5); // moles, as entered
        EXPECT_NEAR(f.real(2), 1.0f, 1e-5);
        EXPECT_EQ(f.real(3), 1.0f);   // density: both entered as 0, taken as 1 g/cc
        EXPECT_GT(f.real(4), 100.0f); // throat specific impulse, s
        EXPECT_LT(f.real(4), 300.0f);
        EXPECT_GT(f.real(5), 3.0f); // moles of H2O per 100 g in the chamber
        EXPECT_LT(f.real(5), 5.551f);
    }
    EXPECT_EQ(t[9].items, (std::vector<std::uint32_t>{102}));

    const auto rep = r.report();
    EXPECT_EQ(starting(rep, "     FILES"),
              (std::vector<std::string>{"     FILES  1 THROUGH  1 HAVE BEEN CREATED."}));
    EXPECT_EQ(starting(rep, "     FILE  "),
              (std::vector<std::string>{"     FILE  2 IS THE NEXT FILE NUMBER ON THE TAPE."}));
    // The listing: file 1, one page per block, one row per formulation.
    const auto begin = std::find(rep.begin(), rep.end(), " BEGIN FILE  1");
    ASSERT_NE(begin, rep.end());
    const std::string date = *(begin - 1);
    const std::vector<std::string> pages(begin, rep.end());
    const std::vector<std::string> want = {
        " BEGIN FILE  1",
        date,
        "           CHAMBER PRESSURE =  1000.000",
        "",
        "      H2       O2        DENSIT  ISP      H2O    ",
        "    ",
        row("  ", reals(t[5])),
        date,
        "           CHAMBER PRESSURE =  1000.000",
        "",
        "      H2       O2        DENSIT  ISP      H2O    ",
        "    ",
        row("  ", reals(t[8])),
    };
    EXPECT_EQ(pages, want);
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(r.dir() / "FORT.9", r.report());
}

TEST(TapeRun, StoToFileTwoReplacesFileTwoAndEveryLaterFile) {
    RunDir r;
    // Run 1: three files, one case each (LIB starts a new file), closed by END.
    r.write("INPUT.DAT", LIBRARY + "MOL\n2.,1.\n0\nTAB\n" + LIBRARY.substr(2) + "XEQ\n" +
                             LIBRARY.substr(2) + "XEQ\nEND\n");
    r.write("FOR002.DAT", TAB_CARDS + "XEQ\n");
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    const auto first = r.tape_bytes();
    const auto t1 = records(first);
    ASSERT_EQ(t1.size(), 3 * 6 + 1u);
    for (int f = 0; f < 3; ++f) EXPECT_EQ(t1[6 * f].integer(0), 101 + f);
    EXPECT_EQ(t1[18].integer(0), 104);
    EXPECT_EQ(starting(r.report(), " BEGIN FILE").size(), 3u);

    // Run 2 on the same tape: STO to file 2, then a tabulated case of another
    // formulation, closed by END.
    r.write("INPUT.DAT", LIBRARY + "MOL\n3.,1.\n0\nSTO\nTAB\nEND\n");
    r.write("FOR002.DAT", range_card("STO", 2, 0) + TAB_CARDS + "XEQ\n");
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    const auto second = r.tape_bytes();
    const auto t2 = records(second);
    ASSERT_EQ(t2.size(), 6 + 1 + 5 + 1u);
    // File 1 and the mark of file 2 are untouched, byte for byte.
    std::size_t prefix = 0;
    for (std::size_t i = 0; i < 7; ++i) prefix += 8 + 4 * t1[i].items.size();
    ASSERT_GE(second.size(), prefix);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + long(prefix), second.begin()));
    // No new mark for file 2: its library record follows the old mark at once.
    EXPECT_EQ(t2[6].integer(0), 102);
    expect_words(t2[7], 2, {"H2  ", "    ", "O2  ", "    "});
    expect_block_head(t2, 9, 1, 0);
    EXPECT_NEAR(t2[11].real(1), 3.0f, 1e-5);
    EXPECT_EQ(t2[12].items, (std::vector<std::uint32_t>{103}));
    const auto rep = r.report();
    EXPECT_EQ(starting(rep, "     FILES"),
              (std::vector<std::string>{"     FILES  2 THROUGH  2 HAVE BEEN CREATED."}));
    EXPECT_EQ(starting(rep, "     FILE  "),
              (std::vector<std::string>{"     FILE  3 IS THE NEXT FILE NUMBER ON THE TAPE."}));
    EXPECT_EQ(starting(rep, " BEGIN FILE"), (std::vector<std::string>{" BEGIN FILE  2"}));
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(r.dir() / "FORT.9", r.report());
}

TEST(TapeRun, EndAfterTabAndACaseListsFileOneWithTheIterationLimitMark) {
    RunDir r;
    // An iteration limit of 2: the chamber point cannot converge, status 2.
    r.write("INPUT.DAT", LIBRARY + "MOL\n2.,1.\n0\nITR\n2\nTAB\nEND\n");
    r.write("FOR002.DAT", TAB_CARDS + "XEQ\n");
    ASSERT_EQ(r.run(), 2) << r.diagnostics;
    const auto t = records(r.tape_bytes());
    ASSERT_EQ(t.size(), 7u);
    EXPECT_EQ(t[5].integer(0), 2);
    const auto rep = r.report();
    EXPECT_EQ(starting(rep, "     FILES"),
              (std::vector<std::string>{"     FILES  1 THROUGH  1 HAVE BEEN CREATED."}));
    EXPECT_EQ(starting(rep, " BEGIN FILE"), (std::vector<std::string>{" BEGIN FILE  1"}));
    EXPECT_EQ(rep.back(), row("$ ", reals(t[5])));
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(r.dir() / "FORT.9", r.report());
}

TEST(TapeRun, AnOptimisationBlockIsListedInPagesOfTwentyUntilItsEndRecord) {
    RunDir r;
    // H2 + O2 = 100 by weight (a fixed total) and H2 = V from 3 % upwards in
    // steps of 0.25 %: the throat specific impulse rises over many trials.
    r.write("INPUT.DAT", LIBRARY + "TAB\nEND\n");
    r.write("FOR002.DAT", tab_card("ISP", 2, 2) + "OPT\n" + values_card({1, 1}) +
                              values_card({100, 0, 0, 0}) + values_card({1, 0}) +
                              values_card({3, 0.25, 2, 30}) + "XEQ\n");
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    const auto t = records(r.tape_bytes());
    // Mark, library, tabulation, block heads, the trials, the end record, mark.
    ASSERT_GT(t.size(), 5 + 21 + 2u);
    expect_block_head(t, 3, 1, 2);
    const std::size_t trials = t.size() - 5 - 2;
    EXPECT_EQ(t[t.size() - 2].integer(0), 1234);
    for (std::size_t i = 5; i < 5 + trials; ++i) EXPECT_EQ(t[i].integer(0), 0);
    // The end record holds the last trial's proportions and values.
    EXPECT_EQ(reals(t[t.size() - 2]), reals(t[t.size() - 3]));

    // Rows per page: 20 on every page but the last, each trial once and in
    // order, the end record not at all.
    std::vector<std::string> rows;
    for (std::size_t i = 5; i < 5 + trials; ++i) rows.push_back(row("  ", reals(t[i])));
    std::vector<std::string> listed;
    std::vector<std::size_t> page_rows;
    for (const auto& l : r.report()) {
        if (l.rfind("           CHAMBER PRESSURE =", 0) == 0) page_rows.push_back(0);
        for (const auto& w : rows)
            if (l == w) {
                listed.push_back(l);
                ++page_rows.back();
                break;
            }
    }
    EXPECT_EQ(listed, rows);
    ASSERT_EQ(page_rows.size(), (trials + 19) / 20);
    for (std::size_t p = 0; p + 1 < page_rows.size(); ++p) EXPECT_EQ(page_rows[p], 20u);
    EXPECT_EQ(page_rows.back(), trials - 20 * (page_rows.size() - 1));
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(r.dir() / "FORT.9", r.report());
}

namespace {

// A formulation refused for a negative proportion keeps its place in the
// block: a record of status 2 with its proportions as entered, density and
// tabulated values 0, listed with the mark "$ "; the next formulation's record
// follows as usual.
TEST(TapeRun, ARefusedFormulationLeavesARecordOfStatusTwo) {
    RunDir r;
    r.write("INPUT.DAT", LIBRARY + "MOL\n2.,-1.\n2.,1.\n0\nTAB\nEND\n");
    r.write("FOR002.DAT", TAB_CARDS + "XEQ\n");
    ASSERT_EQ(r.run(), 2) << r.diagnostics;
    const auto t = records(r.tape_bytes());
    // Mark, library, tabulation, block heads, two formulations, mark.
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[4].integer(0), 2); // formulation count
    EXPECT_EQ(t[5].integer(0), 2);
    EXPECT_EQ(reals(t[5]), (std::vector<float>{2, -1, 0, 0, 0}));
    EXPECT_EQ(t[6].integer(0), 0);
    EXPECT_GT(t[6].real(4), 100); // the throat specific impulse
    const auto rep = r.report();
    EXPECT_EQ(starting(rep, " $ "), (std::vector<std::string>{row("$ ", reals(t[5]))}));
    EXPECT_EQ(rep.back(), row("  ", reals(t[6])));
}

} // namespace

namespace {

// A detonation that does not settle (every solution beyond an iteration limit
// of 1) leaves its formulation's record with status 2, listed as "$ "; one
// that settles, status 0.
TEST(TapeRun, ADetonationNotSettledIsMarkedAsNotConverged) {
    for (const char* limit : {"50", "1"}) {
        RunDir r;
        r.write("INPUT.DAT", LIBRARY + "MOL\n2.,1.\n0\nCHP\n14.696\n0\nDET\n298.15\n0\nITR\n" +
                                 limit + "\nTAB\nEND\n");
        r.write("FOR002.DAT", tab_card("TC", 3, 1) + "XEQ\n");
        const int settled = std::string(limit) == "50";
        EXPECT_EQ(r.run(), settled ? 0 : 2) << limit << r.diagnostics;
        const auto t = records(r.tape_bytes());
        ASSERT_EQ(t.size(), 7u) << limit;
        EXPECT_EQ(t[5].integer(0), settled ? 0 : 2) << limit;
        EXPECT_EQ(r.report().back(), row(settled ? "  " : "$ ", reals(t[5]))) << limit;
    }
}

} // namespace

namespace {

// A tabulation entry that matches no result of the case (a species that is not
// a product, a column beyond the formulation's last page, a row or column
// outside the table, a figure of row 20 that the case does not compute) is
// named once a case, when the case runs, and stores 0 in every record; the
// entries that match keep their values.
TEST(TapeRun, ATabEntryThatMatchesNoResultIsNamedAndStoresZero) {
    struct Case {
        std::string card, words;
        const char* why; // empty: the entry matches
    } cases[] = {
        {tab_card("H2O", 0, 1), "", ""},
        {tab_card("CSTAR", 20, 3), "", ""},
        {tab_card("XX", 0, 1), "", "IT IS NOT A PRODUCT SPECIES OF THE CASE"},
        {tab_card("ISP", 2, 3), "", "THE FORMULATION'S LAST PAGE HOLDS 2 COLUMNS"},
        {tab_card("ISP", 25, 1), "", "ONLY ROWS 1 TO 20, AND 0 FOR A PRODUCT SPECIES, EXIST"},
        {tab_card("ISP", 2, 7), "", "ONLY COLUMNS 1 TO 6 EXIST"},
        {tab_card("DV", 20, 1), "",
         "ROW 20 COLUMN 1 IS THE VELOCITY INCREMENT, NOT ASKED FOR (DVE)"},
        {tab_card("CSTAR", 20, 3), "NTH\n", "ROW 20 COLUMN 3 IS C*, AND THE CASE SOLVES NO THROAT"},
    };
    for (const Case& c : cases) {
        RunDir r;
        r.write("INPUT.DAT", LIBRARY + "MOL\n2.,1.\n1.,1.\n0\n" + c.words + "TAB\nEND\n");
        r.write("FOR002.DAT", c.card + "XEQ\n");
        const bool matches = *c.why == '\0';
        EXPECT_EQ(r.run(), matches ? 0 : 2) << c.card << r.diagnostics;
        const auto t = records(r.tape_bytes());
        ASSERT_EQ(t.size(), 8u) << c.card;
        for (std::size_t f : {5u, 6u}) {
            if (matches)
                EXPECT_GT(t[f].real(4), 0) << c.card;
            else
                EXPECT_EQ(t[f].real(4), 0) << c.card;
        }
        if (matches) continue;
        char head[80];
        std::snprintf(head, sizeof head, " TABULATION ENTRY  1 (%-8.8s, ROW%5d, COLUMN%5d) ",
                      c.card.substr(3, 8).c_str(), std::atoi(c.card.substr(13, 4).c_str()),
                      std::atoi(c.card.substr(17, 8).c_str()));
        const std::string line = std::string(head) +
                                 "MATCHES NO RESULT OF FORMULATION  1: " + c.why +
                                 ". ITS VALUE IS STORED AS 0.";
        EXPECT_EQ(starting(r.report(), " TABULATION ENTRY"), std::vector<std::string>{line})
            << c.card;
        EXPECT_NE(r.console.find(line.substr(1)), std::string::npos) << c.card;
    }
}

// An SOP entry beyond the columns of the trial's last page: named once in the
// search, and taken as 0.
TEST(TapeRun, AnSopEntryBeyondTheLastPageIsNamed) {
    RunDir r;
    r.write("INPUT.DAT", LIBRARY + "TAB\nOPT\nEND\n");
    r.write("FOR002.DAT", tab_card("ISP", 2, 2) + "SOP\n" + range_card("   ", 2, 5) +
                              values_card({1, 1}) + values_card({100, 0, 0, 0}) +
                              values_card({1, 0}) + values_card({3, 0.25, 2, 30}) + "XEQ\n");
    EXPECT_EQ(r.run(), 2) << r.diagnostics;
    const std::string line = " SPECIAL OPTIMIZATION ENTRY ROW    2 COLUMN    5 MATCHES NO RESULT "
                             "OF THE TRIAL, WHOSE LAST PAGE HOLDS 2 COLUMNS. ITS VALUE IS TAKEN "
                             "AS 0.";
    EXPECT_EQ(starting(r.report(), " SPECIAL OPTIMIZATION"), std::vector<std::string>{line});
}

} // namespace
