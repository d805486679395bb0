// The run clock and the run-date line.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <sstream>

#include "dialog/dialog_fixture.hpp"
#include "io/io.hpp"
#include "report/clock.hpp"
#include "state/report_state.hpp"

using namespace kalp;

// Seconds count from midnight, so 13:05:09 gives 46800 + 300 + 9 = 47109 and the last second of
// the day gives 86399.
TEST(Clock, SecondsOfDay) {
    struct Case {
        const char* text;
        Real seconds;
    } cases[] = {
        {"13:05:09", 13 * 3600 + 5 * 60 + 9},
        {"00:00:00", 0},
        {"23:59:59", 86399},
        {"00:00:03", 3},
    };
    for (const Case& c : cases) EXPECT_EQ(seconds_of_day(c.text), c.seconds) << c.text;
}

TEST(Clock, ReadsTheLocalTimeOfDay) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // Starts outside the valid range, so a CLOCK that left its argument untouched would fail the
    // lower bound below.
    Real clock = -1;
    CLOCK(clock);
    // Taken before CLOCK runs: a reading of 86399 here and 1 there differ by 86398, which the
    // midnight allowance accepts.
    const Real expected = static_cast<Real>((t.tm_hour * 60 + t.tm_min) * 60 + t.tm_sec);
    EXPECT_GE(clock, 0);
    EXPECT_LT(clock, 86400);
    // Within a few seconds of the reading above (or across midnight).
    EXPECT_TRUE(std::abs(clock - expected) <= 5 || std::abs(clock - expected) >= 86390);
    EXPECT_EQ(clock, static_cast<Real>(static_cast<int>(clock))); // whole seconds
}

// Month, day and year in the widths I2, I2 and I4; 0/0/0 until captured.
TEST(RunDate, Line) {
    kalp::test::Scratch dir;
    std::ostringstream console;
    Io files(dir.dir(), console);
    set_io(&files);
    const auto rp = std::make_unique<ReportState>();
    // Written before set_run_date, so this line shows the zero date.
    write_run_date(unit::REPORT_FILE, *rp);
    std::tm date{};
    // std::tm counts years from 1900 and months from 0, so 106 and 6 must come back as 2006 and 7.
    date.tm_year = 2006 - 1900;
    date.tm_mon = 7 - 1;
    date.tm_mday = 5;
    set_run_date(*rp, date);
    EXPECT_EQ(rp->RUN_DATE(1), 2006);
    EXPECT_EQ(rp->RUN_DATE(2), 7);
    EXPECT_EQ(rp->RUN_DATE(3), 5);
    write_run_date(unit::REPORT_FILE, *rp);
    write_run_date(unit::CONSOLE, *rp);
    files.finish();
    // The registered pointer refers to a local object, so it is cleared before files goes out of
    // scope.
    set_io(nullptr);
    EXPECT_EQ(dir.read("FORT.3"), "     COMPUTER RUN DATE   0/ 0/   0\n"
                                  "     COMPUTER RUN DATE   7/ 5/2006\n");
    EXPECT_EQ(console.str(), "    COMPUTER RUN DATE   7/ 5/2006\n");
}
