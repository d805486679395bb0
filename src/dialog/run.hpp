// A whole run of the program: start-up, the dialog loop, and its end.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string_view>

#include "report/record.hpp"

namespace kalp {

// Runs the program on the files of `dir` (PYRCAL.DAT, INPUT.DAT, FOR002.DAT;
// FORT.3 and FORT.9 are written there). The console dialog goes to `console`,
// a diagnostic that ends the run to `diagnostics`. Every way a run ends comes
// back here: the result is the process exit status: 0 after END, 2 after END
// when the run named problems (report_problem below; the console's last line
// then says how many), 1 after a diagnostic, 128 + n after signal n, 3 after
// an internal fault.
int run_program(const std::filesystem::path& dir, std::ostream& console, std::ostream& diagnostics);

// A problem of the run: input refused, a case or a formulation abandoned, a
// point reported as not converged. Writes the message (a record layout and its
// values, naming the value and what was done with it) on the console and on
// the report (once when the report is the console), and counts it for the
// run: a run that reaches END with problems counted exits with status 2.
void report_problem(std::string_view layout, std::initializer_list<rec::Out> values = {});
void report_problem(std::string_view layout, std::span<const rec::Out> values);
// A note: the same two lines as report_problem, for a value that is taken as
// given but that the user should know about; it is not counted.
void report_note(std::string_view layout, std::initializer_list<rec::Out> values = {});
// Counts a problem whose console and report lines differ, written by the
// caller (an invalid control word, cards beyond a list).
void count_problem();

// Start-up and the control-word loop; returns at END or throws RunEnd.
void start_and_loop();

namespace dialog {
// Start-up alone: every item start-up sets, PYRCAL.DAT and INPUT.DAT opened
// on the run's Io and the data file's element section read.
void start_up();
} // namespace dialog

} // namespace kalp
