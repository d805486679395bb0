#!/usr/bin/env python3
"""Time per formulation: KALP's XEQ sweep benchmark beside NASA CEA on the same problems.

The problems: LOX/RP-1 at 40 mixture ratios (O/F 1.8 to 3.75) and chamber
pressures of 300, 1000 and 2000 psia, each with chamber, throat and exhaust
points at 100, 14.696 and 1 psia. KALP runs them as bench/xeq_bench.cpp
(BM_XeqSweep, a whole run with its report); CEA (rocketcea, run with
/usr/bin/python3) runs one rocket problem per formulation with the three
pressure ratios, writing its output file, its data files read once. Both
processor time and elapsed time are printed: a run that writes its report can
wait for the file system on a busy machine.

    /usr/bin/python3 tools/cea_bench.py [--bench build/release/bench/kalp_bench]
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


def kalp_seconds(bench, report):
    """Median (processor time, elapsed time) per formulation of BM_XeqSweep."""
    out = subprocess.run([bench, "--benchmark_filter=BM_XeqSweep/report:%d" % report,
                          "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    median = [b for b in runs if b.get("aggregate_name") == "median"][0]
    scale = UNIT[median.get("time_unit", "ns")] / FORMULATIONS
    return median["cpu_time"] * scale, median["real_time"] * scale


def cea_seconds(repeat=3):
    """Best (processor time, elapsed time) per formulation of CEA over `repeat` sweeps."""
    from rocketcea.cea_obj import CEA_Obj, add_new_fuel, add_new_oxidizer
    add_new_oxidizer("KALP_LOX", " oxid O2L O 2 wt%=100. t(k)=90.18 h,cal=-3102.")
    add_new_fuel("KALP_RP1", " fuel RP1 C 1 H 1.9423 wt%=100. t(k)=298.15 h,cal=-5430.")
    obj = CEA_Obj(oxName="KALP_LOX", fuelName="KALP_RP1")  # data files read once
    best = None
    for _ in range(repeat):
        start, start_cpu = time.perf_counter(), time.process_time()
        for pc in PRESSURES:
            for of in RATIOS:
                obj.get_full_cea_output(Pc=pc, MR=of, PcOvPe=[pc / p for p in EXITS], eps=None,
                                        pc_units="psia", short_output=1, show_transport=0)
        cpu = (time.process_time() - start_cpu) / FORMULATIONS
        elapsed = (time.perf_counter() - start) / FORMULATIONS
        best = (cpu, elapsed) if best is None else (min(best[0], cpu), min(best[1], elapsed))
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "release", "bench", "kalp_bench"))
    args = ap.parse_args()
    k = kalp_seconds(args.bench, 1)
    kn = kalp_seconds(args.bench, 0)
    c = cea_seconds()
    print("time per formulation (chamber, throat, 3 exhaust points), LOX/RP-1, 120 formulations")
    print("                                    processor time        elapsed time")
    print("                                      us   CEA/KALP        us   CEA/KALP")
    for name, t in (("KALP, whole run with its report", k), ("KALP, whole run without (NOV)", kn)):
        print("  %-32s %8.1f   %5.1f x   %8.1f   %5.1f x"
              % (name, t[0] * 1e6, c[0] / t[0], t[1] * 1e6, c[1] / t[1]))
    print("  %-32s %8.1f             %8.1f" % ("CEA, with its output file", c[0] * 1e6, c[1] * 1e6))


if __name__ == "__main__":
    sys.exit(main())
