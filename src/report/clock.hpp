// Run clock and date: the wall clock in seconds of the day that times each
// formulation, the run date captured by LIB, and the run-date line that heads
// report pages.
#pragma once

#include <ctime>
#include <string_view>

#include "state/report_state.hpp"
#include "state/types.hpp"

namespace kalp {

// T = local time of day in seconds, (hours x 60 + minutes) x 60 + seconds,
// to the second. Not corrected across midnight: a difference taken across it
// is negative.
void CLOCK(Real& t);

// The seconds of day of a time text hh:mm:ss, read as (I2,1X,I2,1X,I2).
Real seconds_of_day(std::string_view hhmmss);

// rp.RUN_DATE := the local date (year, month, day). LIB calls it when the
// report goes to FORT.3; nothing else sets RUN_DATE.
void capture_run_date(ReportState& rp);
// The same from a given calendar date (the local date of capture_run_date()).
void set_run_date(ReportState& rp, const std::tm& date);

// (5X,'COMPUTER RUN DATE',2X,I2,'/',I2,'/',I4) on `unit` with the month, day
// and year of rp.RUN_DATE as they stand (0/0/0 until captured).
void write_run_date(int unit, const ReportState& rp);

} // namespace kalp
