// Nothing is lost when a run ends early: after a diagnostic, FORT.3 holds every
// line and FORT.9 every record written before it; a run interrupted by SIGINT,
// SIGTERM, SIGHUP or SIGPIPE ends at its next record with the report flushed
// and the tape whole up to its last record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "io/io.hpp"
#include "store/run_dir.hpp"
#include "tools/tape_listing.hpp"

using namespace kalp::test;

namespace {

const std::string kLibrary =
    "1\nLIB\n\nAP\n-70.69,1.95\nN ,1.,H ,4.,CL,1.,O ,4.,\n"
    "AL\n0.,2.70\nAL,1.,\nHTPB\n1.2,.922\nC ,7.3165,H ,10.336,O ,.1063,\n*\n";

// Two tabulated entries, then XEQ runs the case.
const std::string kTabCards = "   ISP          2       3\n   TC           3       1\nXEQ\n";

int count_starting(const std::vector<std::string>& lines, const std::string& head) {
    return static_cast<int>(starting(lines, head).size());
}

// A case long enough to be interrupted: 40 formulations at 10 chamber
// pressures, each expanded to 10 exhaust pressures, shifting and frozen, and
// the case three times over.
std::string long_case() {
    std::string s = kLibrary + "WTS\n";
    char buf[64];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(buf, sizeof buf, "%.1f,18.,%.1f\n", 60 + 0.5 * i, 22 - 0.5 * i);
        s += buf;
    }
    s += "0\nCHP\n";
    for (int i = 0; i < 10; ++i) s += std::to_string(500 + 100 * i) + ".\n";
    s += "0\nEXP\n";
    for (int i = 0; i < 10; ++i) s += std::to_string(14 - i) + ".7\n";
    return s + "0\nFRZ\nTAB\nXEQ\nXEQ\nEND\n";
}

} // namespace

// The case writes its pages and tape records; an invalid word is reported on
// FORT.3; then a pressure that cannot be read ends the run. The report ends
// with the invalid-card line and the tape holds the file's mark, library,
// tabulation, both block heads and the three formulation records.
TEST(RunEnd, DiagnosticKeepsReportAndTape) {
    RunDir run;
    run.write("INPUT.DAT", kLibrary +
                               "WTS\n68.,18.,14.\n70.,18.,12.\n72.,18.,10.\n0\nCHP\n1000.\n0\n"
                               "EXP\n14.696\n0\nTAB\nXYZ\nCHP\n1000.\nX.5\n");
    run.write("FOR002.DAT", kTabCards);
    ASSERT_EQ(run.run(), 1);
    EXPECT_NE(run.diagnostics.find("CANNOT CONVERT"), std::string::npos) << run.diagnostics;
    const auto report = run.report();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), "1  INVALID CONTROL CARD XYZ");
    EXPECT_EQ(count_starting(report, " ITERATIONS"), 3);
    const auto recs = records(run.tape_bytes());
    ASSERT_EQ(recs.size(), 8u);
    EXPECT_EQ(recs[0].integer(0), 101);
    for (std::size_t i = 5; i < 8; ++i) EXPECT_EQ(recs[i].items.size(), 1u + 3 + 1 + 2);
    // kalp-tape reads the tape that the run left open to its last record.
    const auto t = kalp::testing::kalp_tape({(run.dir() / "FORT.9").string()});
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.rows.size(), 3u);
    EXPECT_NE(t.err.find("without its closing file mark"), std::string::npos) << t.err;
}

// A directory where one of the run's files should be opens as a stream but
// cannot be read or written: the run ends with the diagnostic of a file that
// cannot be opened, not with a fault.
TEST(RunEnd, ADirectoryInPlaceOfAFileCannotBeOpened) {
    struct Case {
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"INPUT.DAT", " KALP: UNIT 22 (INPUT.DAT): CANNOT OPEN "},
        {"PYRCAL.DAT", " KALP: UNIT 21 (PYRCAL.DAT): CANNOT OPEN "},
        {"FOR002.DAT", " KALP: UNIT 2 (FOR002.DAT): CANNOT OPEN "},
        {"FORT.9", " KALP: UNIT 9 (FORT.9): CANNOT OPEN THE RESULTS TAPE "},
        {"FORT.3", " KALP: UNIT 3 (FORT.3): CANNOT CREATE THE REPORT FILE"},
    };
    for (const Case& c : cases) {
        RunDir run;
        run.write("INPUT.DAT", "1\nLIB\n\nH2\n0.,0.\nH ,2.,\nO2\n0.,0.\nO ,2.,\n*\n"
                               "MOL\n2.,1.\n0\nTAB\nEND\n");
        run.write("FOR002.DAT", kTabCards);
        std::filesystem::remove(run.dir() / c.file);
        std::filesystem::create_directory(run.dir() / c.file);
        EXPECT_EQ(run.run(), 1) << c.file << run.diagnostics;
        EXPECT_EQ(run.diagnostics.rfind(c.says, 0), 0u) << c.file << run.diagnostics;
    }
}

// Asked for before the run, an interruption ends it at its first record (the
// first console line of the welcome dialog) with the status 128 + signal.
TEST(RunEnd, InterruptEndsAtTheNextRecord) {
    RunDir run;
    run.write("INPUT.DAT", "1\nEND\n");
    kalp::request_interrupt(SIGINT);
    EXPECT_EQ(run.run(), 128 + SIGINT);
    EXPECT_EQ(run.diagnostics, " KALP: RUN INTERRUPTED BY SIGNAL 2\n");
    EXPECT_EQ(run.console, "");
    // The request is used up: the next run goes through.
    EXPECT_EQ(run.run(), 0);
}

// The program binary, interrupted in the middle of a long tabulated case:
// it ends with the status 128 + signal and the diagnostic, the tape splits
// into whole records, and the report holds a results page for at least every
// formulation record on the tape, ending with a complete line.
class Interrupted : public ::testing::TestWithParam<int> {};

TEST_P(Interrupted, LeavesAWholeTapeAndTheReport) {
    const int sig = GetParam();
    RunDir run;
    run.write("INPUT.DAT", long_case());
    run.write("FOR002.DAT", kTabCards);
    const std::filesystem::path tape = run.dir() / "FORT.9";

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(run.dir().c_str()) != 0) _exit(126);
        const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("diag.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        execl(KALP_BINARY, KALP_BINARY, static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait until the case has written some of its formulation records.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(60);
    std::error_code ec;
    while (steady_clock::now() < deadline &&
           !(std::filesystem::exists(tape, ec) && std::filesystem::file_size(tape, ec) > 2000))
        std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(kill(pid, sig), 0);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
           steady_clock::now() < deadline + seconds(60))
        std::this_thread::sleep_for(milliseconds(5));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the program did not end after the signal";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);

    std::ifstream diag(run.dir() / "diag.txt");
    std::string line;
    std::getline(diag, line);
    EXPECT_EQ(line, " KALP: RUN INTERRUPTED BY SIGNAL " + std::to_string(sig));

    const auto recs = records(run.tape_bytes());
    ASSERT_GT(recs.size(), 5u);
    int formulations = 0; // after the mark, library and tabulation records
    for (std::size_t i = 3; i < recs.size(); ++i)
        if (recs[i].items.size() == 1u + 3 + 1 + 2 && recs[i].integer(0) >= 0 &&
            recs[i].integer(0) <= 3)
            ++formulations;
    EXPECT_GT(formulations, 0);
    const auto t = kalp::testing::kalp_tape({tape.string()});
    EXPECT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(t.rows.size(), std::size_t(formulations));
    const auto report = run.report();
    EXPECT_GE(count_starting(report, " ITERATIONS"), formulations);
    std::ifstream raw(run.dir() / "FORT.3", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });
