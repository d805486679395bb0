// kalp: reads PYRCAL.DAT, INPUT.DAT and FOR002.DAT from the current directory.
#include <csignal>
#include <iostream>

#include "dialog/run.hpp"
#include "io/io.hpp"

namespace {

// SIGINT, SIGTERM, SIGHUP (the terminal is gone) or SIGPIPE (the console is
// a pipe whose reader is gone): the run ends at its next record, with FORT.3
// and the tape complete up to there; a second signal ends the process at once.
extern "C" void on_signal(int signal) {
    std::signal(signal, SIG_DFL);
    kalp::request_interrupt(signal);
}

} // namespace

int main() {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signal, on_signal);
    return kalp::run_program(".", std::cout, std::cerr);
}
