#!/usr/bin/env python3
"""Time per formulation: KALP's XEQ sweep benchmark beside NASA CEA on the same problems.

The problems: LOX/RP-1 at 40 mixture ratios (O/F 1.8 to 3.75) and chamber
pressures of 300, 1000 and 2000 psia, each with chamber, throat and exhaust
points at 100, 14.696 and 1 psia. KALP runs them as bench/xeq_bench.cpp
(BM_XeqSweep, a whole run with its report); CEA (rocketcea, run with
/usr/bin/python3) runs one rocket problem per formulation with the three
pressure ratios, writing its output file, its data files read once.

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


def kalp_seconds(bench, report):
    out = subprocess.run([bench, "--benchmark_filter=BM_XeqSweep/report:%d" % report,
                          "--benchmark_format=json",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    median = [b for b in runs if b.get("aggregate_name") == "median"][0]
    return median["s_per_formulation"]


def cea_seconds(repeat=3):
    from rocketcea.cea_obj import CEA_Obj, add_new_fuel, add_new_oxidizer
    add_new_oxidizer("KALP_LOX", " oxid O2L O 2 wt%=100. t(k)=90.18 h,cal=-3102.")
    add_new_fuel("KALP_RP1", " fuel RP1 C 1 H 1.9423 wt%=100. t(k)=298.15 h,cal=-5430.")
    obj = CEA_Obj(oxName="KALP_LOX", fuelName="KALP_RP1")  # data files read once
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        for pc in PRESSURES:
            for of in RATIOS:
                obj.get_full_cea_output(Pc=pc, MR=of, PcOvPe=[pc / p for p in EXITS], eps=None,
                                        pc_units="psia", short_output=1, show_transport=0)
        elapsed = (time.perf_counter() - start) / (len(PRESSURES) * len(RATIOS))
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bench", default=os.path.join(ROOT, "build", "release", "bench", "kalp_bench"))
    args = ap.parse_args()
    k = kalp_seconds(args.bench, 1)
    kn = kalp_seconds(args.bench, 0)
    c = cea_seconds()
    print("time per formulation (chamber, throat, 3 exhaust points), LOX/RP-1, 120 formulations")
    print("  KALP, whole run with its report   %8.1f us   CEA/KALP %5.1f x" % (k * 1e6, c / k))
    print("  KALP, whole run without (NOV)     %8.1f us   CEA/KALP %5.1f x" % (kn * 1e6, c / kn))
    print("  CEA, with its output file         %8.1f us" % (c * 1e6))


if __name__ == "__main__":
    sys.exit(main())
