// The program as a user runs it: kalp started as a process in a directory of
// its input files, the console to /dev/null, waited for. The LOX/RP-1 sweep
// (bench/sweep.hpp) of one XEQ block (120 formulations) or ten, with the
// report on FORT.3 or without it (NOV); a run of END alone (the fixed cost of
// a run: start-up, data file, element section); and /bin/true, the operating
// system's own process start, measured the same way. The time is the
// elapsed time of a run, spawn to exit; the counter child_cpu the processor
// time the process used (user and system). tools/cea_bench.py runs these
// beside NASA CEA on the same problems.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sweep.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A directory of the run's input files, removed at the end.
class RunDir {
  public:
    explicit RunDir(const std::string& input) {
        dir_ = fs::temp_directory_path() / ("kalp_bench_process_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::copy_file(fs::path(KALP_SOURCE_DIR) / "data" / "PYRCAL.DAT", dir_ / "PYRCAL.DAT",
                      fs::copy_options::overwrite_existing);
        std::ofstream(dir_ / "INPUT.DAT") << input;
    }
    ~RunDir() { fs::remove_all(dir_); }
    const fs::path& path() const { return dir_; }

  private:
    fs::path dir_;
};

// Runs `program` in `dir` as often as the benchmark asks: elapsed time from
// the spawn to the exit, and the processor time of the process.
void run_process(benchmark::State& state, const char* program, const RunDir& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    const fs::path report = dir.path() / "FORT.3";
    double cpu = 0;
    for (auto _ : state) {
        // The previous run's report goes first, untimed (see xeq_bench.cpp).
        fs::remove(report);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        int status = 0;
        rusage use{};
        if (wait4(pid, &status, 0, &use) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        const auto seconds = [](timeval t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
        cpu += seconds(use.ru_utime) + seconds(use.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["child_cpu"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_ProcessTrue(benchmark::State& state) {
    const RunDir dir("");
    run_process(state, "/bin/true", dir);
}
BENCHMARK(BM_ProcessTrue)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ProcessEnd(benchmark::State& state) {
    const RunDir dir("1\nEND\n");
    run_process(state, KALP_BINARY, dir);
}
BENCHMARK(BM_ProcessEnd)->UseManualTime()->Unit(benchmark::kMicrosecond);

// state.range(0): 1 with the report, 0 with NOV; state.range(1): XEQ blocks.
void BM_ProcessSweep(benchmark::State& state) {
    const int blocks = static_cast<int>(state.range(1));
    const RunDir dir(kalp::bench::sweep_input(blocks, state.range(0) == 1));
    run_process(state, KALP_BINARY, dir);
    state.counters["formulations"] = kalp::bench::SWEEP_FORMULATIONS * blocks;
}
BENCHMARK(BM_ProcessSweep)
    ->ArgNames({"report", "blocks"})
    ->ArgsProduct({{1, 0}, {1, 10}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
