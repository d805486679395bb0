// Run clock and date: the time of day in seconds, the run date captured by LIB,
// and the run-date line that heads report pages.
#pragma once

#include "state/types.hpp"

namespace kalp {

// Local time of day in seconds (resolution one second): (h*60 + m)*60 + s.
void CLOCK(Real& t);

// Takes the local date into RUN_DATE (year, month, day).
void capture_run_date();

// "     COMPUTER RUN DATE  mm/dd/yyyy" with month, day and year of RUN_DATE.
void write_run_date(int unit);

} // namespace kalp
