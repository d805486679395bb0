// kalp-tape: the examples' tapes give the figures of their RED listings; a
// damaged tape gives the rows before the damage and a message naming the file
// and the record; a tape left open by a run that did not finish is read to
// its last record; names that would head two columns are told apart.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "store/run_dir.hpp"
#include "store/tape_fixture.hpp"
#include "tape_listing.hpp"

using namespace kalp;
using namespace kalp::testing;
namespace fs = std::filesystem;

namespace {

// The parameter is the name of an example case, so each listed example runs as a test of its own.
class ExampleTape : public ::testing::TestWithParam<const char*> {};

TEST_P(ExampleTape, GivesTheFiguresOfTheListing) {
    kalp::test::RunDir r;
    r.example(GetParam());
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    expect_csv_matches_listing(r.dir() / "FORT.9", r.report());
    const TapeCsv t = kalp_tape({(r.dir() / "FORT.9").string()});
    EXPECT_EQ(t.err, "");
    ASSERT_FALSE(t.rows.empty());
    // The lookups by column name keep these checks independent of the ingredient and tabulated
    // columns, which differ from case to case. atof turns an empty or unreadable field into 0, so
    // the lower bound of 300 also fails when the pressure is absent.
    for (const auto& row : t.rows) {
        EXPECT_EQ(row.size(), t.header.size());
        EXPECT_GE(std::atof(row[t.column("chamber_pressure_psia")].c_str()), 300.0);
        EXPECT_EQ(row[t.column("temperature_k")], ""); // no product temperature
        EXPECT_EQ(row[t.column("status")], "normal");
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleTape,
                         ::testing::Values("tabulated-sweep", "optimise-oxidiser", "lox-rp1-sweep"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "lox-rp1-sweep" becomes "lox_rp1_sweep".
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

TEST(KalpTape, HeaderAndRowOfAnExample) {
    kalp::test::RunDir r;
    r.example("tabulated-sweep");
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    const TapeCsv t = kalp_tape({(r.dir() / "FORT.9").string()});
    const std::string want_header =
        "file,block,formulation,chamber_pressure_psia,temperature_k,status,status_code,AP,AL,"
        "HTPB,density_g_cc,ISP,TC,CSTAR,HCL";
    EXPECT_EQ(t.out.substr(0, t.out.find('\n')), want_header);
    ASSERT_EQ(t.rows.size(), 6u);
    // Only the first ten columns are compared, from the file number through the HTPB share, which
    // leaves out density and the tabulated results. Row index 2 is formulation 3, with shares 68 +
    // 18 + 14 = 100. The empty fifth field is the temperature column, kept so that later fields
    // stay under their headings.
    EXPECT_EQ(
        std::vector<std::string>(t.rows[2].begin(), t.rows[2].begin() + 10),
        (std::vector<std::string>{"1", "1", "3", "1000", "", "normal", "0", "68", "18", "14"}));
}

// The tape tests' own tapes, built by hand.
class KalpTapeOnTapes : public Tape {
  protected:
    fs::path tape() const { return dir_ / "FORT.9"; }
    void put(const std::vector<Items>& records) {
        start_run();
        // The name before :: is looked up among namespaces and types only, so the member function
        // tape() does not hide the namespace here.
        for (const Items& r : records) tape::write(r);
        end_run();
    }
};

TEST_F(KalpTapeOnTapes, ThreeFilesGiveOneRowEach) {
    put(three_files());
    const TapeCsv t = kalp_tape({tape().string()});
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.err, "");
    // The AL, density, ISP and H2O figures are the same in all three files. The file number and
    // the NH4CLO4 proportion, 1 to 3, tell the rows apart, so a row lost, repeated or out of order
    // shows up.
    EXPECT_EQ(t.out,
              "file,block,formulation,chamber_pressure_psia,temperature_k,status,status_code,"
              "NH4CLO4,AL,density_g_cc,ISP,H2O\n"
              "1,1,1,1000,,normal,0,1,1,1,2,3\n"
              "2,1,1,1000,,normal,0,2,1,1,2,3\n"
              "3,1,1,1000,,normal,0,3,1,1,2,3\n");
    const TapeCsv j = kalp_tape({"--json", tape().string()});
    EXPECT_EQ(j.status, 0);
    // The output opens with "[" and a newline, so the search starts at index 2 to find the end of
    // the first object's line. The missing temperature is null here, where the CSV has an empty
    // field.
    EXPECT_EQ(
        j.out.substr(0, j.out.find('\n', 2)),
        "[\n {\"file\": 1, \"block\": 1, \"formulation\": 1, \"chamber_pressure_psia\": 1000, "
        "\"temperature_k\": null, \"status\": \"normal\", \"status_code\": 0, "
        "\"proportions\": {\"NH4CLO4\": 1, \"AL\": 1}, \"density_g_cc\": 1, \"tabulated\": "
        "{\"ISP\": 2, \"H2O\": 3}},");
    // The last object closes without a comma, which JSON would not allow before the bracket.
    EXPECT_EQ(j.out.substr(j.out.size() - 5), "}}\n]\n");
}

TEST_F(KalpTapeOnTapes, ADamagedTapeGivesTheRowsBeforeItAndNamesFileAndRecord) {
    struct Case {
        std::vector<Items> records;
        long cut;         // bytes cut from the end of the tape
        std::size_t rows; // rows read before the damage
        std::string says; // the message on standard error, after the file's name
    };
    std::vector<Items> bad_status = three_files();
    // Index 11 is record 12, since messages count records from 1. The first item is the
    // formulation status; the remaining items equal file 2's normal row, so the 7 is what the
    // reader must object to.
    bad_status[11] = {7, 2.0f, 1.0f, 1.0f, 2.0f, 3.0f};
    std::vector<Items> bad_count = three_files();
    // Items three and four select ingredients 1 and 7 from a library of two. The reader stops at
    // this record, before file 2's results, so only file 1's row comes out.
    bad_count[10] = {1, 0, 1, 7, 1000.0f, 0.0f};
    std::vector<Items> no_mark = {{5}};
    const std::vector<Case> cases = {
        // Into the closing mark.
        {three_files(), 6, 3,
         ": record 19: DAMAGED TAPE (RECORD RUNS PAST THE END OF THE TAPE AT BYTE 432) WHILE "
         "READING FILE 3"},
        {bad_status, 0, 1, ": record 12: DAMAGED TAPE (FORMULATION STATUS 7) WHILE READING FILE 2"},
        {bad_count, 0, 1,
         ": record 11: DAMAGED TAPE (SELECTED INGREDIENT 7 OUTSIDE 1 TO 2) WHILE READING FILE 2"},
        {no_mark, 0, 0,
         ": record 1: DAMAGED TAPE (A FILE MARK EXPECTED, 5) WHILE READING THE FIRST FILE MARK"},
    };
    for (const Case& c : cases) {
        put(c.records);
        // The cut reaches only into the last record, so the 18 records before it, and with them
        // all three rows, remain readable.
        if (c.cut) fs::resize_file(tape(), fs::file_size(tape()) - std::uintmax_t(c.cut));
        const TapeCsv t = kalp_tape({tape().string()});
        EXPECT_EQ(t.status, 1) << c.says;
        EXPECT_EQ(t.rows.size(), c.rows) << c.says;
        // Comparing the whole error text also proves that one message is written and nothing
        // follows it.
        EXPECT_EQ(t.err, "kalp-tape: " + tape().string() + c.says + "\n");
        // JSON: the same rows, a whole array.
        const TapeCsv j = kalp_tape({"--json", tape().string()});
        EXPECT_EQ(j.status, 1);
        EXPECT_EQ(j.err, t.err);
        // The closing bracket must appear even after an error and even with no rows, as in the
        // case without a file mark, so that the output stays parseable.
        EXPECT_EQ(j.out.substr(j.out.size() - 2), "]\n");
    }
}

TEST_F(KalpTapeOnTapes, ATapeWithoutItsClosingMarkIsReadToItsLastRecord) {
    std::vector<Items> open = three_files();
    // Without the mark the tape ends cleanly between records 18 and 19. That is reported but still
    // exits with 0, unlike a tape cut inside a record, which counts as damage and exits with 1.
    open.pop_back(); // a run that ended before closing
    put(open);
    const TapeCsv t = kalp_tape({tape().string()});
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.err, "kalp-tape: " + tape().string() +
                         ": the tape ends after record 18, in file 3, without its closing file "
                         "mark (the run that wrote it did not finish); every record on it has "
                         "been read\n");
}

TEST_F(KalpTapeOnTapes, NamesThatWouldHeadTwoColumnsAreToldApart) {
    // A library of AL twice, and TAB entries named DENSITY, AL and ISP twice.
    put({{101},
         {2, Word("AL  "), Word("    "), Word("AL  "), Word("    ")},
         {4, Word("DENS"), Word("ITY "), Word("AL  "), Word("    "), Word("ISP "), Word("    "),
          Word("ISP "), Word("    ")},
         {2},
         {1, 0, 1, 2, 500.0f, 2500.0f},
         {1, 60.0f, 40.0f, 2.7f, 1.0f, 2.0f, 3.0f, 4.0f},
         {102}});
    const TapeCsv t = kalp_tape({tape().string()});
    EXPECT_EQ(t.status, 0) << t.err;
    // Numbering runs across ingredients and tabulated entries together: the library takes AL and
    // AL#2, so the tabulated AL becomes AL#3. DENSITY differs from density_g_cc and needs no
    // suffix. The last data record begins with status 1, followed by two proportions, the density
    // and four tabulated values.
    EXPECT_EQ(t.out,
              "file,block,formulation,chamber_pressure_psia,temperature_k,status,status_code,"
              "AL,AL#2,density_g_cc,DENSITY,AL#3,ISP,ISP#2\n"
              "1,1,1,500,2500,throat not converged,1,60,40,2.7,1,2,3,4\n");
}

TEST(KalpTape, ArgumentsAndHelp) {
    const TapeCsv help = kalp_tape({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: kalp-tape [--json] [FILE]"), std::string::npos);
    // Status 2 marks a wrong command line, here an unknown option or a second file; a tape that
    // cannot be read gives 1.
    EXPECT_EQ(kalp_tape({"--csv"}).status, 2);
    EXPECT_EQ(kalp_tape({"a", "b"}).status, 2);
    const TapeCsv missing = kalp_tape({"/nonexistent/FORT.9"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kalp-tape: /nonexistent/FORT.9: no such tape\n");
}

// The executable itself, in a run's directory, on its FORT.9.
TEST(KalpTape, TheExecutableReadsFort9OfItsDirectory) {
    kalp::test::RunDir r;
    r.example("tabulated-sweep");
    ASSERT_EQ(r.run(), 0) << r.diagnostics;
    // No file is named, so the program has to find FORT.9 in its working directory. The
    // redirection follows the cd, which puts out.csv in the run's directory too.
    const std::string cmd = "cd '" + r.dir().string() + "' && '" KALP_TAPE_BINARY "' > out.csv";
    const int status = std::system(cmd.c_str());
    // std::system returns a wait status, and WEXITSTATUS has a meaning only if the shell exited
    // normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(r.dir() / "out.csv");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, kalp_tape({(r.dir() / "FORT.9").string()}).out);
}

} // namespace
