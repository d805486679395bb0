// A whole XEQ sweep as a user runs it: LOX/RP-1 at 40 mixture ratios and three
// chamber pressures, each formulation with chamber, throat and three exhaust
// points, with the report to FORT.3 or without it (NOV). Each run includes the
// start-up and the species selection, and writes its report as a first run
// in the directory does. The counter is the time per formulation;
// tools/cea_bench.py runs NASA CEA on the same 120 problems.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "dialog/run.hpp"

namespace {

constexpr int FORMULATIONS = 40;
constexpr int PRESSURES = 3;

std::string sweep_input(bool report) {
    std::string in =
        "1\nLIB\n\nO2(L)\n-3.102,1.14\nO ,2.,\nRP-1\n-5.430,.773\nC ,1.,H ,1.9423,\n*\n"
        "WTS\n";
    for (int i = 0; i < FORMULATIONS; ++i) {
        const double of = 1.8 + 0.05 * i; // oxidiser-to-fuel ratio 1.8 .. 3.75
        char line[64];
        std::snprintf(line, sizeof line, "%.6f,%.6f\n", 100 * of / (1 + of), 100 / (1 + of));
        in += line;
    }
    in += "0\nCHP\n300.\n1000.\n2000.\n0\nEXP\n100.\n14.696\n1.\n0\n";
    in += report ? "XEQ\nEND\n" : "NOV\nXEQ\nEND\n";
    return in;
}

// state.range(0): 1 with the report, 0 with NOV (the solutions alone).
void BM_XeqSweep(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kalp_bench_xeq_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::copy_file(fs::path(KALP_SOURCE_DIR) / "data" / "PYRCAL.DAT", dir / "PYRCAL.DAT",
                  fs::copy_options::overwrite_existing);
    std::ofstream(dir / "INPUT.DAT") << sweep_input(state.range(0) == 1);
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
        static_cast<double>(FORMULATIONS * PRESSURES),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    fs::remove_all(dir);
}
BENCHMARK(BM_XeqSweep)->ArgName("report")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
