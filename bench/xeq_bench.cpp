// A whole run of the LOX/RP-1 sweep (bench/sweep.hpp) in this process, with
// the report to FORT.3 or without it (NOV), of one XEQ block (120
// formulations) or ten. Each run includes the start-up and the species
// selection, and writes its report as a first run in the directory does. The
// counter is the time per formulation; process_bench.cpp runs the program as
// a process on the same sweeps, tools/cea_bench.py NASA CEA beside both.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "dialog/run.hpp"
#include "sweep.hpp"

namespace {

using kalp::bench::SWEEP_FORMULATIONS;

// state.range(0): 1 with the report, 0 with NOV (the solutions alone);
// state.range(1): the XEQ blocks of the sweep (120 formulations each).
void BM_XeqSweep(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kalp_bench_xeq_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(KALP_SOURCE_DIR) / "data" / "PYRCAL.DAT", dir / "PYRCAL.DAT",
                  fs::copy_options::overwrite_existing);
    const int blocks = static_cast<int>(state.range(1));
    std::ofstream(dir / "INPUT.DAT") << kalp::bench::sweep_input(blocks, state.range(0) == 1);
    for (auto _ : state) {
        // The previous run's report goes first, untimed: a run that truncates
        // a report the file system is still writing back (ext4 starts that
        // on the close of a file truncated and rewritten) waits for it, a
        // wait a user's runs, seconds apart, never see.
        state.PauseTiming();
        fs::remove(dir / "FORT.3");
        state.ResumeTiming();
        std::ostringstream console, diag;
        const int status = kalp::run_program(dir, console, diag);
        if (status != 0) state.SkipWithError(diag.str().c_str());
    }
    state.counters["s_per_formulation"] = benchmark::Counter(
        static_cast<double>(SWEEP_FORMULATIONS * blocks),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    fs::remove_all(dir);
}
BENCHMARK(BM_XeqSweep)
    ->ArgNames({"report", "blocks"})
    ->ArgsProduct({{1, 0}, {1, 10}})
    ->Unit(benchmark::kMillisecond);

} // namespace
