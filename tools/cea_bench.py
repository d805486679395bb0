#!/usr/bin/env python3
"""Time per formulation: KALP as a process and in-process beside NASA CEA on the same problems.

The problems (bench/sweep.hpp): LOX/RP-1 at 40 mixture ratios (O/F 1.8 to
3.75) and chamber pressures of 300, 1000 and 2000 psia, each with chamber,
throat and exhaust points at 100, 14.696 and 1 psia: 120 formulations. The
ten times larger sweep runs ten XEQ blocks in one run, block b at the chamber
pressures plus 10 b psia: 1200 formulations.

KALP runs them as a process (bench/process_bench.cpp: the program started in
a directory of its input files, the console to /dev/null, spawn to exit) and
in this benchmark's own process (bench/xeq_bench.cpp), each with its report
(FORT.3) and without it (NOV). The fixed cost of a run is a run of END alone,
beside /bin/true started the same way. CEA (rocketcea, run with
/usr/bin/python3) runs one rocket problem per formulation with the three
pressure ratios, writing its output file, its data files read once, all the
problems of a sweep in one run. Everything runs in turn, round after round, on
one processor; the best and the median round are printed, elapsed time and
processor time.

    /usr/bin/python3 tools/cea_bench.py [--bench build/release/bench/kalp_bench] [--rounds 7]
"""
import argparse
import json
import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESSURES = (300.0, 1000.0, 2000.0)
EXITS = (100.0, 14.696, 1.0)
RATIOS = [1.8 + 0.05 * i for i in range(40)]
BLOCK = len(PRESSURES) * len(RATIOS)  # formulations of one XEQ block
SWEEPS = (1, 10)  # XEQ blocks of the two sweeps
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}

# Rows of the table: (label, benchmark name without its sweep arguments).
KALP_ROWS = (
    ("KALP process, with its report", "BM_ProcessSweep/report:1"),
    ("KALP process, without (NOV)", "BM_ProcessSweep/report:0"),
    ("KALP in-process, with its report", "BM_XeqSweep/report:1"),
    ("KALP in-process, without (NOV)", "BM_XeqSweep/report:0"),
)


def kalp_round(bench):
    """{benchmark name: (elapsed s, processor s) per run}, one run of each benchmark."""
    out = subprocess.run([bench, "--benchmark_filter=BM_Process|BM_XeqSweep",
                          "--benchmark_format=json", "--benchmark_min_time=0.1"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        scale = UNIT[b.get("time_unit", "ns")]
        name = b["run_name"].replace("/manual_time", "")
        # A process's processor time is its own (child_cpu), not the benchmark's.
        cpu = b["child_cpu"] if "child_cpu" in b else b["cpu_time"] * scale
        times[name] = (b["real_time"] * scale, cpu)
    return times


def cea_sweep(obj, blocks):
    """(elapsed s, processor s) per formulation of CEA over one sweep of `blocks` blocks."""
    start, start_cpu = time.perf_counter(), time.process_time()
    for b in range(blocks):
        for p in PRESSURES:
            pc = p + 10 * b
            for of in RATIOS:
                obj.get_full_cea_output(Pc=pc, MR=of, PcOvPe=[pc / e for e in EXITS], eps=None,
                                        pc_units="psia", short_output=1, show_transport=0)
    n = BLOCK * blocks
    return ((time.perf_counter() - start) / n, (time.process_time() - start_cpu) / n)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "release", "bench", "kalp_bench"))
    ap.add_argument("--rounds", type=int, default=7)
    args = ap.parse_args()
    # One processor for every program (the one this script starts on, which
    # the benchmark and the processes it starts inherit), so that a machine
    # whose processors differ in speed or load times them all alike.
    here = min(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {here})
    from rocketcea.cea_obj import CEA_Obj, add_new_fuel, add_new_oxidizer
    add_new_oxidizer("KALP_LOX", " oxid O2L O 2 wt%=100. t(k)=90.18 h,cal=-3102.")
    add_new_fuel("KALP_RP1", " fuel RP1 C 1 H 1.9423 wt%=100. t(k)=298.15 h,cal=-5430.")
    obj = CEA_Obj(oxName="KALP_LOX", fuelName="KALP_RP1")  # data files read once
    cea_sweep(obj, 1)  # warm-up
    rounds = []  # per round: {row key: (elapsed, processor)} per formulation, or per run
    for _ in range(args.rounds):  # the programs in turn, each round
        k = kalp_round(args.bench)
        r = {}
        for blocks in SWEEPS:
            for _, name in KALP_ROWS:
                t = k["%s/blocks:%d" % (name, blocks)]
                r[(name, blocks)] = (t[0] / (BLOCK * blocks), t[1] / (BLOCK * blocks))
            r[("CEA", blocks)] = cea_sweep(obj, blocks)
        r["END"] = k["BM_ProcessEnd"]
        r["true"] = k["BM_ProcessTrue"]
        rounds.append(r)

    def pick(key, i, how):
        v = sorted(r[key][i] for r in rounds)
        return v[0] if how == "best" else v[len(v) // 2]

    print("time per formulation (chamber, throat, 3 exhaust points), LOX/RP-1;")
    print("%d rounds of KALP and CEA in turn on processor %d: the best and the median round"
          % (args.rounds, here))
    for i, what in ((0, "elapsed time"), (1, "processor time")):
        for how in ("best", "median"):
            print()
            print("%s, %s round" % (what, how))
            print("%-36s" % "" + "".join("%9d formulations  " % (BLOCK * b) for b in SWEEPS))
            print("%-36s" % "" + "          us   CEA/KALP" * len(SWEEPS))
            for label, name in KALP_ROWS:
                cells = ""
                for b in SWEEPS:
                    t = pick((name, b), i, how)
                    cells += "    %8.1f   %5.1f x" % (t * 1e6, pick(("CEA", b), i, how) / t)
                print("  %-34s%s" % (label, cells))
            print("  %-34s%s" % ("CEA in-process, with its output",
                                 "".join("    %8.1f          " % (pick(("CEA", b), i, how) * 1e6)
                                         for b in SWEEPS)))
            end, true = pick("END", i, how), pick("true", i, how)
            print("  fixed cost of a run (END only)  %7.1f us a run, /bin/true %7.1f us: %+6.1f us"
                  % (end * 1e6, true * 1e6, (end - true) * 1e6))


if __name__ == "__main__":
    sys.exit(main())
