#!/usr/bin/env python3
"""Time per formulation: KALP's XEQ sweep benchmark beside NASA CEA on the same problems.

The problems: LOX/RP-1 at 40 mixture ratios (O/F 1.8 to 3.75) and chamber
pressures of 300, 1000 and 2000 psia, each with chamber, throat and exhaust
points at 100, 14.696 and 1 psia. KALP runs them as bench/xeq_bench.cpp
(BM_XeqSweep, a whole run with its report); CEA (rocketcea, run with
/usr/bin/python3) runs one rocket problem per formulation with the three
pressure ratios, writing its output file, its data files read once. The two
run in turn, round after round, on one processor; the best and the median
round of each are printed, processor time and elapsed time.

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


FORMULATIONS = len(PRESSURES) * len(RATIOS)
UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def kalp_seconds(bench):
    """(processor time, elapsed time) per formulation of BM_XeqSweep, by report argument."""
    out = subprocess.run([bench, "--benchmark_filter=BM_XeqSweep", "--benchmark_format=json",
                          "--benchmark_min_time=0.1"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        scale = UNIT[b.get("time_unit", "ns")] / FORMULATIONS
        times[int(b["name"].rsplit(":", 1)[1])] = (b["cpu_time"] * scale, b["real_time"] * scale)
    return times


def cea_sweep(obj):
    """(processor time, elapsed time) per formulation of CEA over one sweep."""
    start, start_cpu = time.perf_counter(), time.process_time()
    for pc in PRESSURES:
        for of in RATIOS:
            obj.get_full_cea_output(Pc=pc, MR=of, PcOvPe=[pc / p for p in EXITS], eps=None,
                                    pc_units="psia", short_output=1, show_transport=0)
    return ((time.process_time() - start_cpu) / FORMULATIONS,
            (time.perf_counter() - start) / FORMULATIONS)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "release", "bench", "kalp_bench"))
    ap.add_argument("--rounds", type=int, default=7)
    args = ap.parse_args()
    # One processor for both programs (the one this script starts on), so that
    # a machine whose processors differ in speed or load times both alike.
    cpu = os.sched_getaffinity(0)
    here = min(cpu)
    os.sched_setaffinity(0, {here})
    from rocketcea.cea_obj import CEA_Obj, add_new_fuel, add_new_oxidizer
    add_new_oxidizer("KALP_LOX", " oxid O2L O 2 wt%=100. t(k)=90.18 h,cal=-3102.")
    add_new_fuel("KALP_RP1", " fuel RP1 C 1 H 1.9423 wt%=100. t(k)=298.15 h,cal=-5430.")
    obj = CEA_Obj(oxName="KALP_LOX", fuelName="KALP_RP1")  # data files read once
    cea_sweep(obj)  # warm-up
    rows = {"report": [], "nov": [], "cea": []}
    for _ in range(args.rounds):  # the programs in turn, each round
        k = kalp_seconds(args.bench)
        rows["report"].append(k[1])
        rows["nov"].append(k[0])
        rows["cea"].append(cea_sweep(obj))

    def pick(name, i, how):
        v = sorted(r[i] for r in rows[name])
        return v[0] if how == "best" else v[len(v) // 2]

    print("time per formulation (chamber, throat, 3 exhaust points), LOX/RP-1, 120 formulations;")
    print("%d rounds of KALP and CEA in turn on processor %d: the best and the median round"
          % (args.rounds, here))
    for how in ("best", "median"):
        print("%-6s                              processor time        elapsed time" % how)
        print("                                      us   CEA/KALP        us   CEA/KALP")
        c = (pick("cea", 0, how), pick("cea", 1, how))
        for name, key in (("KALP, whole run with its report", "report"),
                          ("KALP, whole run without (NOV)", "nov")):
            t = (pick(key, 0, how), pick(key, 1, how))
            print("  %-32s %8.1f   %5.1f x   %8.1f   %5.1f x"
                  % (name, t[0] * 1e6, c[0] / t[0], t[1] * 1e6, c[1] / t[1]))
        print("  %-32s %8.1f             %8.1f" % ("CEA, with its output file", c[0] * 1e6, c[1] * 1e6))


if __name__ == "__main__":
    sys.exit(main())
