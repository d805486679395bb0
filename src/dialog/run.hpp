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
// when the run named problems (report_problem of report/messages.hpp; the console's last line
// then says how many), 1 after a diagnostic, 128 + n after signal n, 3 after
// an internal fault.
int run_program(const std::filesystem::path& dir, std::ostream& console, std::ostream& diagnostics);

// Start-up and the control-word loop; returns at END or throws RunEnd.
void start_and_loop();

namespace dialog {
// Start-up alone: every item start-up sets, PYRCAL.DAT and INPUT.DAT opened
// on the run's Io and the data file's element section read.
void start_up();
} // namespace dialog

} // namespace kalp
