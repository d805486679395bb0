#include "dialog/run.hpp"

#include <exception>
#include <ostream>

#include "report/io.hpp"
#include "state/case_state.hpp"

namespace kalp {

int run_program(const std::filesystem::path& dir, std::ostream& console,
                std::ostream& diagnostics) {
    reset_state();
    Io files(dir, console);
    set_io(&files);
    int status = 0;
    try {
        start_and_loop();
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
    set_io(nullptr);
    return status;
}

} // namespace kalp
