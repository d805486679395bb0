/*
 * Sends messages to the console and, where it is a different unit, to the report unit; problems
 * and notes share that path, and only problems go on to raise the count in the run state.
 */
#include "report/messages.hpp"

#include "report/record.hpp"
#include "state/run_state.hpp"

namespace kalp {

void card_file_warning() {
    rec::write(unit::CONSOLE, "(' NOT YET RESTRUCTURED TO NEW FORMAT FOR INPUT',/,"
                              "' BE CAREFUL... USE AT OWN RISK... READ USER''S MANUAL',/,"
                              "' THE PROGRAM WILL LOOK FOR A FOR002.DAT DATA FILE ')");
}

void report_problem(const RunState& run, std::string_view layout,
                    std::initializer_list<rec::Out> values) {
    // The explicit span selects the other overload; passing `values` on as it is would call this
    // function again.
    report_problem(run, layout, std::span<const rec::Out>(values.begin(), values.size()));
}

namespace {

void console_and_report(const RunState& run, std::string_view layout,
                        std::span<const rec::Out> values) {
    rec::write(unit::CONSOLE, layout, values);
    if (run.REPORT_UNIT != unit::CONSOLE) rec::write(run.REPORT_UNIT, layout, values);
}

} // namespace

void report_problem(const RunState& run, std::string_view layout,
                    std::span<const rec::Out> values) {
    console_and_report(run, layout, values);
    // Counted after the writes, so a message whose write throws is not counted.
    count_problem(run);
}

void report_note(const RunState& run, std::string_view layout,
                 std::initializer_list<rec::Out> values) {
    console_and_report(run, layout, std::span<const rec::Out>(values.begin(), values.size()));
}

void count_problem(const RunState& run) {
    run.PROBLEM_COUNT += 1;
}

} // namespace kalp
