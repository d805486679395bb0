// Console lines that more than one subsystem writes.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "report/record.hpp"
#include "state/run_state.hpp"

namespace kalp {

// The three console lines that every card word (and STO and RED) writes before
// it reads its first card from FOR002.DAT.
void card_file_warning();

// A problem of the run: input refused, a case or a formulation abandoned, a
// point reported as not converged. Writes the message (a record layout and its
// values, naming the value and what was done with it) on the console and on
// the report unit of `run` (once when the report is the console), and counts
// it in run.PROBLEM_COUNT: a run that reaches END with problems counted exits
// with status 2.
void report_problem(const RunState& run, std::string_view layout,
                    std::initializer_list<rec::Out> values = {});
void report_problem(const RunState& run, std::string_view layout, std::span<const rec::Out> values);
// A note: the same two lines as report_problem, for a value that is taken as
// given but that the user should know about; it is not counted.
void report_note(const RunState& run, std::string_view layout,
                 std::initializer_list<rec::Out> values = {});
// Counts a problem whose console and report lines differ, written by the
// caller (an invalid control word, cards beyond a list).
void count_problem(const RunState& run);

} // namespace kalp
