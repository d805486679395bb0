// The results tape words and writers: the record sequence that cases leave on
// FORT.9 (read back byte by byte), STO positioning, the closing step of RED
// and END, and the listing lines on the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "store/tape.hpp"
#include "store/tape_file.hpp"
#include "store/tape_fixture.hpp"
#include "tools/tape_listing.hpp"

using namespace kalp;
namespace fs = std::filesystem;

namespace {

using namespace kalp::testing;

// The date line as the listing prints it, with month and day each right-justified in two columns:
// 7 and 5 give " 7/ 5/2006". In the expected report it comes before the summary of files, before "
// BEGIN FILE" and before each block heading.
const std::string DATE = "     COMPUTER RUN DATE   7/ 5/2006";
// "(4X,14(A6,A3))": each name as two blanks and its first seven characters.
const std::string NAMES = "      NH4CLO4  AL        DENSIT  ISP      H2O    ";

} // namespace

// Two cases go out as two blocks in file 1, then RED reads its own card. A range of 0 to 0 makes
// it close the tape with the next file mark and list what was written. The card has to be in place
// before RED() is called.
TEST_F(Tape, TwoCasesThenRedWithZerosCloseAndListFileOne) {
    tab_two_entries();
    one_case(250.5f, 1.25f, true);
    one_case(260.0f, 1.5f, false,
             set_status::BOTH); // H2O not active: 0; "$*": throat and iteration limit
    cards("RED       0       0\n");
    RED();

    // A file mark is 100 plus the file number, so file 1 opens with 101 and the tape closes on
    // 102. Library and tabulation records come once per file, the two heading records once per
    // case. A formulation record holds the status, two proportions, the density and two tabulated
    // values. The whole tape is compared, so an extra, missing or displaced record fails.
    EXPECT_EQ(tape_bytes(), records({{101},
                                     LIBRARY,
                                     TABULATION,
                                     HEAD_A,
                                     HEAD_B,
                                     {0, 70.0f, 30.0f, 1.9f, 250.5f, 1.25f},
                                     HEAD_A,
                                     HEAD_B,
                                     {3, 70.0f, 30.0f, 1.9f, 260.0f, 0.0f},
                                     {102}}));
    // Status 0 leaves the front of a row blank and status 3 puts "$*" there, without moving the
    // figures. The second case repeats date, pressure and names because it has a heading of its
    // own on the tape.
    const std::vector<std::string> want = {
        DATE,
        "     FILES  1 THROUGH  1 HAVE BEEN CREATED.",
        "     FILE  2 IS THE NEXT FILE NUMBER ON THE TAPE.",
        "",
        DATE,
        " BEGIN FILE  1",
        DATE,
        "           CHAMBER PRESSURE =  1000.000",
        "",
        NAMES,
        "    ",
        "      70.000   30.000    1.900  250.500    1.250",
        DATE,
        "           CHAMBER PRESSURE =  1000.000",
        "",
        NAMES,
        "    ",
        " $*   70.000   30.000    1.900  260.000    0.000",
    };
    EXPECT_EQ(report(), want);
    EXPECT_EQ(cs.tape.FILE_MARK, 102);
    EXPECT_EQ(cs.tape.NEXT_FILE, 1); // what is written next replaces file 1
    // One past the last file listed.
    EXPECT_EQ(cs.tape.LISTED_FILE, 2);
    EXPECT_EQ(cs.input.TAB_COUNT, 2); // read back from the tape
    EXPECT_EQ(cs.input.TAB_PENDING, 0);
    // RED writes the card-file warning twice.
    std::string c = console_.str();
    int warnings = 0;
    // The search resumes one character past the last hit, so each occurrence is counted once, and
    // npos ends the loop.
    for (std::size_t at = c.find("NOT YET RESTRUCTURED"); at != std::string::npos;
         at = c.find("NOT YET RESTRUCTURED", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 2);
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(dir_ / "FORT.9", report());
}

// Without a RED card the closing mark and the listing both come from close_tape_at_end(), and they
// must match what RED with zeros leaves for a single case.
TEST_F(Tape, EndAfterTabAndACaseListsFileOne) {
    tab_two_entries();
    one_case(250.5f, 1.25f, true);
    close_tape_at_end();
    const std::vector<std::string> got = report();
    // Stops the test before the fixed indices below are used on a shorter report.
    ASSERT_GE(got.size(), 12u);
    EXPECT_EQ(got[1], "     FILES  1 THROUGH  1 HAVE BEEN CREATED.");
    EXPECT_EQ(got[2], "     FILE  2 IS THE NEXT FILE NUMBER ON THE TAPE.");
    EXPECT_EQ(got[5], " BEGIN FILE  1");
    EXPECT_EQ(got.back(), "      70.000   30.000    1.900  250.500    1.250");
    EXPECT_EQ(tape_bytes(), records({{101},
                                     LIBRARY,
                                     TABULATION,
                                     HEAD_A,
                                     HEAD_B,
                                     {0, 70.0f, 30.0f, 1.9f, 250.5f, 1.25f},
                                     {102}}));
    unload_tape();
    EXPECT_EQ(tape::read("TEST").integer(1), 101); // rewound
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(dir_ / "FORT.9", report());
}

// The tape starts with three files and STO positions it at file 2. Writing there ends the old
// contents from that point on: the new file 2 is followed directly by mark 103, and nothing of the
// old files 2 and 3 remains.
TEST_F(Tape, StoToFileTwoReplacesFileTwoAndEveryLaterFile) {
    for (const Items& r : three_files()) tape::write(r);
    start_run("STO       2       0\n");
    STO();
    EXPECT_EQ(cs.tape.NEXT_FILE, 2);
    EXPECT_TRUE(report().empty()); // STO lists nothing
    tab_two_entries();
    one_case(250.5f, 1.25f, true);
    close_tape_at_end();

    const std::vector<Items> old = three_files();
    std::vector<Items> want(old.begin(), old.begin() + 7); // file 1 and the mark of file 2
    for (const Items& r : std::vector<Items>{
             LIBRARY, TABULATION, HEAD_A, HEAD_B, {0, 70.0f, 30.0f, 1.9f, 250.5f, 1.25f}, {103}})
        want.push_back(r);
    EXPECT_EQ(tape_bytes(), records(want));
    const std::vector<std::string> got = report();
    ASSERT_GE(got.size(), 6u);
    // The summary covers the files this run created, so it starts at 2 although file 1 is still on
    // the tape.
    EXPECT_EQ(got[1], "     FILES  2 THROUGH  2 HAVE BEEN CREATED.");
    EXPECT_EQ(got[2], "     FILE  3 IS THE NEXT FILE NUMBER ON THE TAPE.");
    EXPECT_EQ(got[5], " BEGIN FILE  2");
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(dir_ / "FORT.9", report());
}

// The files are written under one run and listed under another, so RED has to find file 2 by
// reading past file 1 on the tape itself.
TEST_F(Tape, RedListsARangeOfFilesAcrossRuns) {
    for (const Items& r : three_files()) tape::write(r);
    start_run("RED       2       3\n");
    RED();
    const std::vector<std::string> got = report();
    std::vector<std::string> begins, rows;
    for (const std::string& l : got) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        if (l.rfind(" BEGIN FILE", 0) == 0) begins.push_back(l);
        // A row of figures starts with five blanks and has a value ending in .000. The pressure
        // line, with its 1000.000, passes both tests and has to be excluded by name. A row flagged
        // "$*" would not be collected, as the flag stands within the first five columns.
        if (l.rfind("     ", 0) == 0 && l.find(".000") != std::string::npos &&
            l.find("CHAMBER") == std::string::npos)
            rows.push_back(l);
    }
    EXPECT_EQ(begins, (std::vector<std::string>{" BEGIN FILE  2", " BEGIN FILE  3"}));
    // The first figure of each row equals its file number, which shows that the rows come from
    // files 2 and 3 and in that order.
    EXPECT_EQ(rows, (std::vector<std::string>{"       2.000    1.000    1.000    2.000    3.000",
                                              "       3.000    1.000    1.000    2.000    3.000"}));
    EXPECT_EQ(cs.tape.LISTED_FILE, 4);
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(dir_ / "FORT.9", report());
}

// The heading is written once for all 25 formulations, so they form a single block that the
// listing must split into pages. The variable count has to be set before the heading is written,
// because the heading carries it.
TEST_F(Tape, OptimisationBlockIsListedInPagesOfTwentyWithoutItsEndRecord) {
    auto& in = cs.input;
    in.OPT_VARIABLE_COUNT = 1;
    tab_two_entries();
    cs.eq.NSIN = 0;
    write_block_header();
    for (int n = 1; n <= 25; ++n) {
        // A different first proportion for each record. The last value, 25, is the one the end
        // record is expected to hold.
        in.PROPORTION(1, 1) = Real(n);
        write_formulation_record();
    }
    write_optimisation_end();
    EXPECT_EQ(cs.perf.SET_STATUS, set_status::SETTLED);
    // Back to an ordinary block: the count must be 0 before the next heading is written, and the
    // proportion returns from 25 to 70 so that the last row is the usual one.
    in.OPT_VARIABLE_COUNT = 0;
    in.PROPORTION(1, 1) = 70;
    one_case(250.5f, 1.25f, true); // an ordinary block after it
    close_tape_at_end();

    const std::vector<std::string> got = report();
    std::vector<int> page_rows;
    for (const std::string& l : got) {
        // Each pressure line opens a page, and the rows after it are added to the latest page. A
        // heading must come before the first row, since back() needs an element.
        if (l.rfind("           CHAMBER PRESSURE", 0) == 0) page_rows.push_back(0);
        if (l.rfind("     ", 0) == 0 && l.find(".000") != std::string::npos &&
            l.find("CHAMBER") == std::string::npos)
            ++page_rows.back();
    }
    // 25 formulations fill a page of 20 and one of 5, and the ordinary case has its own page. Were
    // the end record listed as a formulation, the second page would count 6.
    EXPECT_EQ(page_rows, (std::vector<int>{20, 5, 1}));
    EXPECT_EQ(got.back(), "      70.000   30.000    1.900  250.500    1.250");
    // The end record holds status 1234 and the proportions as they stood.
    const auto b = tape_bytes();
    const auto end = records({{1234, 25.0f, 30.0f, 1.9f, 0.0f, 0.0f}});
    EXPECT_NE(std::search(b.begin(), b.end(), end.begin(), end.end()), b.end());
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(dir_ / "FORT.9", report());
}

TEST_F(Tape, ALongListingRowGoesOnInTheSameColumns) {
    auto& in = cs.input;
    in.LIBRARY_COUNT = 9;
    in.SELECTED_COUNT = 9;
    // Ingredient j is selected in position j with proportion j, so a column out of order would
    // show in the row of figures.
    for (int j = 1; j <= 9; ++j) {
        in.REACTANT_NAME1(j) = numbered('R', j);
        in.REACTANT_NAME2(j) = "    ";
        in.SELECTED(j) = j;
        in.PROPORTION(j, 1) = Real(j);
    }
    tab_two_entries();
    in.TAB_COUNT = 10;
    // All ten entries point at the same result, RESULT(1, 1), so each tabulated value is 500 and
    // only the number and placing of the columns matter.
    for (int i = 1; i <= 10; ++i) {
        in.TAB_NAME1(i) = numbered('T', i);
        in.TAB_ROW(i) = 1;
        in.TAB_COLUMN(i) = 1;
    }
    cs.report.RESULT(1, 1) = 500;
    cs.report.PAGE_COLUMNS = 1;
    write_block_header();
    write_formulation_record();
    close_tape_at_end();
    const std::vector<std::string> got = report();
    ASSERT_GE(got.size(), 4u);
    const std::size_t n = got.size();
    // 9 proportions, density and 10 values: 14 on the first line, 6 on the next.
    EXPECT_EQ(got[n - 2], "       1.000    2.000    3.000    4.000    5.000    6.000    7.000    "
                          "8.000    9.000    1.900  500.000  500.000  500.000  500.000");
    EXPECT_EQ(got[n - 1], "     500.000  500.000  500.000  500.000  500.000  500.000");
    // The names break after 14 columns just as the figures do: nine reactants, the density and T1
    // to T4, then T5 to T10 on the second line.
    EXPECT_EQ(got[n - 5], "      R1       R2       R3       R4       R5       R6       R7       "
                          "R8       R9        DENSIT  T1       T2       T3       T4     ");
    EXPECT_EQ(got[n - 4], "      T5       T6       T7       T8       T9       T10    ");
    EXPECT_EQ(got[n - 3], "    ");
    // kalp-tape reads the tape to the figures of the listing.
    expect_csv_matches_listing(dir_ / "FORT.9", report());
}

// RESULT has columns 1 to 6. The 99 sits in column 6, next to the wrong column 7, so a lookup
// pulled back to the last column would store 99 instead of the expected 0.
TEST_F(Tape, ATabEntryOutsideTheResultsColumnsIsReportedAndStoredAsZero) {
    tab_two_entries();
    cs.input.TAB_COLUMN(1) = 7;
    cs.report.RESULT(2, 6) = 99;
    one_case(250.5f, 1.25f, true);
    const std::vector<std::string> got = report();
    // The tape is not closed here, so no listing is written and the message is the only line on
    // the report.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], " TABULATION ENTRY  1 (ISP     , ROW    2, COLUMN    7) MATCHES NO RESULT OF "
                      "FORMULATION  1: ONLY COLUMNS 1 TO 6 EXIST. ITS VALUE IS STORED AS 0.");
    EXPECT_EQ(cs.run.PROBLEM_COUNT, 1);
    const auto b = tape_bytes();
    const auto rec = records({{0, 70.0f, 30.0f, 1.9f, 0.0f, 1.25f}});
    // Compared from the end backwards, because the formulation record is the last thing on the
    // tape. The second entry keeps its 1.25: only the wrong one becomes 0.
    EXPECT_TRUE(std::equal(rec.rbegin(), rec.rend(), b.rbegin()));
}

TEST_F(Tape, AFileThatIsNotOnTheTapeEndsTheRunNamingTapeAndFile) {
    for (const Items& r : three_files()) tape::write(r);
    start_run("STO       5       0\n");
    const std::string d = diagnostic_of([] { STO(); });
    EXPECT_NE(d.find("FORT.9"), std::string::npos) << d;
    EXPECT_NE(d.find("END OF TAPE WHILE LOOKING FOR FILE 5"), std::string::npos) << d;
}

// A damaged tape may begin with any integer, the most negative one included:
// it is no file mark, and the run ends naming the tape.
TEST_F(Tape, AnyFirstIntegerThatIsNoFileMarkIsADamagedTape) {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. 100
    // lies just below 101, the mark of file 1.
    for (int first : {-2147483647 - 1, -5, 100}) {
        // Each pass writes its one record under a run of its own and then starts another, so that
        // STO meets that record first. The diagnostic quotes the number, so a record left from the
        // pass before would fail the test.
        start_run("STO       1       0\n");
        tape::write({first});
        start_run("STO       1       0\n");
        const std::string d = diagnostic_of([] { STO(); });
        EXPECT_NE(d.find("DAMAGED TAPE (A FILE MARK EXPECTED, " + std::to_string(first) + ")"),
                  std::string::npos)
            << d;
    }
}

// The cut falls in the mark after file 3. The card asks for files 1 to 9, so the listing runs
// through the whole files first and meets the damage while it is still on file 3.
TEST_F(Tape, ATruncatedTapeEndsTheListingWithADiagnostic) {
    for (const Items& r : three_files()) tape::write(r);
    // The run is ended before the file is measured and shortened from outside.
    end_run();
    fs::resize_file(dir_ / "FORT.9", fs::file_size(dir_ / "FORT.9") - 6); // into the last mark
    start_run("RED       1       9\n");
    const std::string d = diagnostic_of([] { RED(); });
    EXPECT_NE(d.find("FORT.9"), std::string::npos) << d;
    EXPECT_NE(d.find("DAMAGED TAPE"), std::string::npos) << d;
    EXPECT_NE(d.find("LISTING FILE 3"), std::string::npos) << d;
    // Everything listed before the damage stays on the report.
    bool file1 = false;
    for (const std::string& l : report()) file1 |= l == " BEGIN FILE  1";
    EXPECT_TRUE(file1);
}

TEST_F(Tape, ACountBeyondItsTableIsADamagedTape) {
    // One wrong item in the second heading record and the words the diagnostic must contain.
    struct Case {
        Items head_b;
        const char* says;
    };
    // The wrong items are, in turn, the fourth, the first and the second. 41 and 10 are one past
    // their limits of 40 and 9, and ingredient 7 is outside a library of two.
    const std::vector<Case> cases = {
        {{1, 0, 1, 7, 1000.0f, 0.0f}, "DAMAGED TAPE (SELECTED INGREDIENT 7 OUTSIDE 1 TO 2)"},
        {{41, 0, 1, 2, 1000.0f, 0.0f}, "DAMAGED TAPE (FORMULATION COUNT 41 OUTSIDE 0 TO 40)"},
        {{1, 10, 1, 2, 1000.0f, 0.0f}, "DAMAGED TAPE (OPTIMIZATION COUNT 10 OUTSIDE 0 TO 9)"},
    };
    // All records before the second heading are good and nothing follows it: the listing has to
    // stop at the heading, before its counts are used to read formulations.
    for (const Case& c : cases) {
        start_run("RED       1       1\n");
        tape::write({101});
        tape::write(LIBRARY);
        tape::write(TABULATION);
        tape::write(HEAD_A);
        tape::write(c.head_b);
        start_run("RED       1       1\n");
        const std::string d = diagnostic_of([] { RED(); });
        EXPECT_NE(d.find(c.says), std::string::npos) << d;
    }
}
