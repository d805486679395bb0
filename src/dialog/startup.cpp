// Start-up and the control-word loop (placeholder until the dialog lands).
#include "dialog/run.hpp"
#include "report/io.hpp"

namespace kalp {

void start_and_loop() {
    io().open_startup_files();
}

} // namespace kalp
