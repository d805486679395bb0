#include "dialog/run.hpp"

#include <exception>
#include <ostream>
#include <string>

#include "io/io.hpp"
#include "state/case_state.hpp"

namespace kalp {

namespace {

// The last console line of a run that reached END with problems named; the
// count in as many columns as it has digits.
void problem_count_line(int count) {
    int digits = 1;
    for (int n = count; n >= 10; n /= 10) ++digits;
    const std::string layout = "(' KALP: THE REPORT NAMES ',I" + std::to_string(digits) +
                               (count == 1 ? ",' PROBLEM" : ",' PROBLEMS") +
                               " (INPUT REFUSED, A CASE ABANDONED OR A POINT NOT CONVERGED)')";
    rec::write(unit::CONSOLE, layout, {count});
}

} // namespace

int run_program(const std::filesystem::path& dir, std::ostream& console,
                std::ostream& diagnostics) {
    reset_state();
    Io files(dir, console);
    set_io(&files);
    int status = 0;
    try {
        start_and_loop();
        if (cs.run.PROBLEM_COUNT > 0) {
            problem_count_line(cs.run.PROBLEM_COUNT);
            status = 2;
        }
    } catch (const RunEnd& end) {
        status = end.status;
        if (!end.diagnostic.empty()) diagnostics << " KALP: " << end.diagnostic << '\n';
    } catch (const std::exception& e) {
        // A program fault (an index outside a table, a layout used with the
        // wrong items), or anything else the library throws (memory, a file
        // system failure): the run ends here with what it has written so far.
        status = 3;
        diagnostics << " KALP: INTERNAL FAULT: " << e.what() << '\n';
    }
    files.finish();
    rec::set_implied_decimal_note(nullptr); // start-up set it for this run
    set_io(nullptr);
    return status;
}

} // namespace kalp
