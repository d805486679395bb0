#!/usr/bin/env python3
"""Validation sweep: KALP against NASA CEA over families of formulations and a random set.

The families are the formulations users run (LOX with RP-1, CH4 and LH2, LF2,
N2O4 with UDMH and N2H4, H2O2 with kerosene, N2O hybrids, AP/HTPB with Al and
boron, Mg/PTFE, double base, explosives, beryllium, potassium and sulphur
compounds, ions, low chamber pressures, given temperatures from 250 to
6000 K, detonations and the points that once would not converge); the random
set is 400 formulations of 2 to 5 ingredients of a pool of 40 (fixed seed),
chamber pressures log-uniform over 1-5000 psia, exits to pressures and area
ratios, frozen points and ions on some, given temperatures of 300-5500 K on
others. Every case runs through kalp (with data/PYRCAL.DAT) and through NASA
CEA (Debian's rocketcea, /usr/bin/python3) on the same reactant formulas and
heats of formation.

    /usr/bin/python3 tools/cea_sweep.py [--kalp build/release/kalp] [--jobs 8]
        [--cea-run] [--family NAME ...] [--worst 30] [--write-tests] [--json out.json]

CEA's figures are kept in tools/cea_sweep.json (CEA runs only for cases that
file does not hold, or for all with --cea-run); --write-tests writes the
subset of cases that tests/perf/sweep_test.cpp checks without CEA
(tests/perf/sweep_cases.txt). The tolerances are those of the acceptance:
T, c*, Isp and molecular weights within 0.5 %, solved pressures within 1 %,
mole fractions above 0.01 and condensed amounts above 0.01 mol/100 g within
3 %. A disagreement on a point where CEA's major products include a species
the case's KALP species list does not hold is counted as data, not solver.
"""
import argparse
import hashlib
import json
import math
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cea_compare import parse_detonation  # noqa: E402  the report's detonation lines, read one way

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CEA_STORE = os.path.join(ROOT, "tools", "cea_sweep.json")
TEST_TABLE = os.path.join(ROOT, "tests", "perf", "sweep_cases.txt")
PSIA = 14.696
ITMAX = 50

# Tolerances, per cent.
TOL_FIGURE = 0.5   # T, c*, Isp, molecular weights
TOL_PRESSURE = 1.0  # solved pressures (throat, area ratios)
TOL_SPECIES = 3.0  # major mole fractions and condensed amounts
MAJOR = 0.01       # mole fraction of a major product
CONDENSED_MAJOR = 0.01  # mol/100 g of a condensed product
MISSING = 1e-3     # a product the data lacks from this mole fraction (mol/100 g) on
PRINTED_P = 0.001  # psia: KALP prints pressures to 0.001 psia
FIT_OFF = 1e-3     # G/RT the data file's fit may be off NASA's before it moves a product

# ------------------------------------------------------------ ingredients
# key: (KALP name (8 characters at most), atoms, heat of formation kcal/mol,
#       density g/cc, temperature K of the state the heat of formation is of)
POOL = {
    "LOX": ("O2(L)", {"O": 2}, -3.102, 1.14, 90.18),
    "LH2": ("H2(L)", {"H": 2}, -2.154, 0.07085, 20.27),
    "RP1": ("RP-1", {"C": 1, "H": 1.9423}, -5.430, 0.773, 298.15),
    "LCH4": ("CH4(L)", {"C": 1, "H": 4}, -21.33, 0.4226, 111.66),
    "LF2": ("F2(L)", {"F": 2}, -3.104, 1.507, 85.02),
    "N2H4": ("N2H4", {"N": 2, "H": 4}, 12.1, 1.004, 298.15),
    "UDMH": ("UDMH", {"C": 2, "H": 8, "N": 2}, 11.54, 0.791, 298.15),
    "MMH": ("MMH", {"C": 1, "H": 6, "N": 2}, 12.9, 0.874, 298.15),
    "N2O4": ("N2O4", {"N": 2, "O": 4}, -4.676, 1.43, 298.15),
    "H2O2": ("H2O2", {"H": 2, "O": 2}, -44.88, 1.44, 298.15),
    "N2O": ("N2O", {"N": 2, "O": 1}, 19.61, 1.23, 298.15),
    "ETOH": ("C2H5OH", {"C": 2, "H": 6, "O": 1}, -66.2, 0.789, 298.15),
    "HTPB": ("HTPB", {"C": 7.3165, "H": 10.336, "O": 0.1063}, 1.2, 0.922, 298.15),
    "AP": ("AP", {"N": 1, "H": 4, "CL": 1, "O": 4}, -70.69, 1.95, 298.15),
    "AL": ("AL", {"AL": 1}, 0.0, 2.70, 298.15),
    "B": ("BORON", {"B": 1}, 0.0, 2.34, 298.15),
    "MG": ("MG", {"MG": 1}, 0.0, 1.74, 298.15),
    "PTFE": ("PTFE", {"C": 2, "F": 4}, -193.5, 2.2, 298.15),
    "NC": ("NC", {"C": 6, "H": 7.55, "N": 2.45, "O": 9.9}, -160.0, 1.66, 298.15),
    "NG": ("NG", {"C": 3, "H": 5, "N": 3, "O": 9}, -88.6, 1.59, 298.15),
    "HMX": ("HMX", {"C": 4, "H": 8, "N": 8, "O": 8}, 17.9, 1.91, 298.15),
    "RDX": ("RDX", {"C": 3, "H": 6, "N": 6, "O": 6}, 14.7, 1.82, 298.15),
    "TNT": ("TNT", {"C": 7, "H": 5, "N": 3, "O": 6}, -15.1, 1.65, 298.15),
    "AN": ("AN", {"N": 2, "H": 4, "O": 3}, -87.4, 1.725, 298.15),
    "KNO3": ("KNO3", {"K": 1, "N": 1, "O": 3}, -118.2, 2.11, 298.15),
    "C": ("CHARCOAL", {"C": 1}, 0.0, 1.8, 298.15),
    "S": ("SULPHUR", {"S": 1}, 0.0, 2.07, 298.15),
    "BE": ("BE", {"BE": 1}, 0.0, 1.85, 298.15),
    "KCLO4": ("KCLO4", {"K": 1, "CL": 1, "O": 4}, -103.4, 2.52, 298.15),
    "HNO3": ("HNO3", {"H": 1, "N": 1, "O": 3}, -41.6, 1.51, 298.15),
    "NH3": ("NH3(L)", {"N": 1, "H": 3}, -17.1, 0.68, 239.7),
    "MEOH": ("CH3OH", {"C": 1, "H": 4, "O": 1}, -57.0, 0.79, 298.15),
    "GAP": ("GAP", {"C": 3, "H": 5, "N": 3, "O": 1}, 28.0, 1.3, 298.15),
    "ADN": ("ADN", {"N": 4, "H": 4, "O": 4}, -35.8, 1.81, 298.15),
    "H2O": ("H2O(L)", {"H": 2, "O": 1}, -68.32, 1.0, 298.15),
    "FE2O3": ("FE2O3", {"FE": 2, "O": 3}, -197.0, 5.24, 298.15),
    "CLF3": ("CLF3", {"CL": 1, "F": 3}, -45.3, 1.77, 298.15),
    "LI": ("LI", {"LI": 1}, 0.0, 0.534, 298.15),
    "ZR": ("ZR", {"ZR": 1}, 0.0, 6.5, 298.15),
    "AIR": ("AIR", {"N": 1.5617, "O": 0.4193, "AR": 0.0093, "C": 0.0003}, 0.0, 0.0012, 298.15),
    "H2": ("H2", {"H": 2}, 0.0, 0.0, 298.15),
    "O2": ("O2", {"O": 2}, 0.0, 0.0, 298.15),
    "CH4": ("CH4", {"C": 1, "H": 4}, -17.8298, 0.0, 298.15),
}
# The random set draws from these (the gases of the detonations are left out).
RANDOM_POOL = [k for k in POOL if k not in ("H2", "O2", "CH4")]


def elements(mix):
    out = []
    for key, _ in mix:
        for sym in POOL[key][1]:
            if sym not in out:
                out.append(sym)
    return out


# ------------------------------------------------------------------ cases
# A case: id, family, mix [(key, weight %)], pc (psia), and either exits
# (pe: list of psia, eps: list of area ratios, frozen, ions), temps (given
# temperatures, K) or det (initial temperature, K; pc is the initial pressure).

def case(family, name, mix, pc, pe=(), eps=(), frozen=False, ions=False, temps=(), det=None,
         throat=True):
    mix = [(k, w) for k, w in mix if w > 0]
    total = sum(w for _, w in mix)
    mix = [(k, round(100.0 * w / total, 6)) for k, w in mix]
    return dict(id="%s/%s" % (family, name), family=family, mix=mix, pc=float(pc),
                pe=[float(p) for p in pe], eps=[float(e) for e in eps], frozen=bool(frozen),
                ions=bool(ions), temps=[float(t) for t in temps], det=det, throat=throat)


def biprop(family, ox, fu, ofs, pcs, pe=None, eps=(), frozen=False, ions=False):
    out = []
    for of in ofs:
        for pc in pcs:
            exits = [p for p in (pe if pe is not None else [PSIA]) if p < pc / 2] or [pc / 20]
            out.append(case(family, "%s-%s-of%g-pc%g" % (ox, fu, of, pc),
                            [(ox, of), (fu, 1.0)], pc, pe=exits, eps=eps, frozen=frozen,
                            ions=ions))
    return out


def families():
    cs = []
    cs += biprop("lox-rp1", "LOX", "RP1", [1.5, 2.2, 2.8, 3.5], [100, 1000, 3000], eps=[25],
                 frozen=True)
    cs += biprop("lox-ch4", "LOX", "LCH4", [2.0, 3.2, 4.0], [50, 500, 2000], eps=[40])
    cs += biprop("lox-lh2", "LOX", "LH2", [2, 4, 6, 8, 12], [20, 300, 3000], eps=[60],
                 frozen=True)
    cs += biprop("lf2", "LF2", "LH2", [4, 8, 12], [100, 1000], eps=[40])
    cs += biprop("lf2", "LF2", "N2H4", [1, 2, 3], [100, 1000], eps=[40])
    cs += biprop("n2o4", "N2O4", "UDMH", [1.5, 2.5, 4], [100, 1000], eps=[40], frozen=True)
    cs += biprop("n2o4", "N2O4", "N2H4", [0.8, 1.3, 2], [100, 1000], eps=[40])
    cs += biprop("h2o2-rp1", "H2O2", "RP1", [5, 7, 9], [300, 1000], eps=[30], frozen=True)
    cs += biprop("n2o-hybrid", "N2O", "HTPB", [4, 7, 10], [300], eps=[20])
    cs += biprop("n2o-hybrid", "N2O", "ETOH", [3, 5], [300], eps=[20])
    for al in (0, 6, 12, 18, 24):
        for pc in (300, 1000):
            cs.append(case("ap-htpb", "al%d-pc%g" % (al, pc),
                           [("AP", 88 - al), ("AL", al), ("HTPB", 12)], pc, pe=[PSIA],
                           eps=[10]))
    for b in (5, 10, 20):
        cs.append(case("ap-htpb", "b%d" % b, [("AP", 80 - b), ("B", b), ("HTPB", 20)], 1000,
                       pe=[PSIA], eps=[10]))
    for mg in (40, 55, 70):
        cs.append(case("mg-ptfe", "mg%d" % mg, [("MG", mg), ("PTFE", 100 - mg)], 1000,
                       pe=[PSIA]))
        cs.append(case("mg-ptfe", "mg%d-tp" % mg, [("MG", mg), ("PTFE", 100 - mg)], 14.696,
                       temps=[1500, 2500, 3500]))
    for nc in (50, 60, 70):
        cs.append(case("double-base", "nc%d" % nc, [("NC", nc), ("NG", 100 - nc)], 1000,
                       pe=[PSIA], eps=[20], frozen=True))
    for name, mix in (("hmx", [("HMX", 1)]), ("rdx", [("RDX", 1)]), ("tnt", [("TNT", 1)]),
                      ("an", [("AN", 1)]), ("black-powder", [("KNO3", 75), ("C", 15), ("S", 10)]),
                      ("rdx-tnt", [("RDX", 60), ("TNT", 40)]), ("anfo", [("AN", 94), ("RP1", 6)])):
        for pc in (1000, 3000):
            cs.append(case("explosives", "%s-pc%g" % (name, pc), mix, pc, pe=[PSIA], eps=[10]))
        cs.append(case("explosives", "%s-tp" % name, mix, 14.696, temps=[600, 1500, 3000]))
    cs.append(case("be-k-s", "be-n2o4", [("BE", 5.5), ("N2O4", 94.5)], 1000, pe=[PSIA],
                   eps=[20]))
    cs.append(case("be-k-s", "be-n2o4-rich", [("BE", 15), ("N2O4", 85)], 1000, pe=[PSIA]))
    cs.append(case("be-k-s", "be-h2o2", [("BE", 18), ("H2O2", 82)], 1000, pe=[PSIA]))
    cs.append(case("be-k-s", "be-ap-htpb", [("BE", 10), ("AP", 70), ("HTPB", 20)], 1000,
                   pe=[PSIA]))
    cs.append(case("be-k-s", "kclo4-rp1", [("KCLO4", 30), ("RP1", 70)], 13.84,
                   temps=[1060, 1500, 2500]))
    cs.append(case("be-k-s", "kclo4-rp1-rocket", [("KCLO4", 60), ("RP1", 40)], 500,
                   pe=[PSIA]))
    cs.append(case("be-k-s", "kno3-s", [("KNO3", 70), ("S", 30)], 1000, pe=[PSIA]))
    cs.append(case("be-k-s", "kclo4-al", [("KCLO4", 70), ("AL", 30)], 1000, pe=[PSIA]))
    # Ions.
    cs.append(case("ions", "lch4-lox-100", [("LCH4", 70), ("LOX", 30)], 100, pe=[PSIA],
                   ions=True))
    cs.append(case("ions", "lch4-lox-100-b", [("LCH4", 25), ("LOX", 75)], 100, pe=[PSIA],
                   ions=True))
    for pc in (100, 1000):
        cs.append(case("ions", "lox-lh2-%g" % pc, [("LOX", 6), ("LH2", 1)], pc, pe=[PSIA],
                       eps=[40], ions=True))
        cs.append(case("ions", "lf2-lh2-%g" % pc, [("LF2", 12), ("LH2", 1)], pc, pe=[PSIA],
                       ions=True))
    cs.append(case("ions", "ap-al-htpb", [("AP", 68), ("AL", 18), ("HTPB", 14)], 1000,
                   pe=[PSIA], ions=True))
    cs.append(case("ions", "n2o4-mmh-10", [("N2O4", 2), ("MMH", 1)], 10, pe=[0.5], ions=True))
    cs.append(case("ions", "lox-rp1-tp", [("LOX", 2.6), ("RP1", 1)], 14.696,
                   temps=[1000, 1500, 2000, 4000], ions=True))
    cs.append(case("ions", "lox-lh2-tp", [("LOX", 6), ("LH2", 1)], 1000,
                   temps=[1000, 2000, 3000, 5000], ions=True))
    # Low chamber pressures (the throat search).
    for pc in (1, 2, 3, 5, 10, 18):
        cs.append(case("low-pressure", "lox-rp1-%g" % pc, [("LOX", 2.6), ("RP1", 1)], pc,
                       pe=[pc / 50]))
        cs.append(case("low-pressure", "n2o4-mmh-%g" % pc, [("N2O4", 2), ("MMH", 1)], pc,
                       eps=[20]))
        cs.append(case("low-pressure", "ap-al-htpb-%g" % pc,
                       [("AP", 68), ("AL", 18), ("HTPB", 14)], pc, pe=[pc / 50]))
    # Given temperatures.
    for p in (0.1, 14.696, 1000):
        cs.append(case("given-t", "lox-rp1-%g" % p, [("LOX", 2.6), ("RP1", 1)], p,
                       temps=[250, 500, 800, 1200]))
        cs.append(case("given-t", "lox-rp1-hot-%g" % p, [("LOX", 2.6), ("RP1", 1)], p,
                       temps=[2000, 3000, 4500, 6000]))
        cs.append(case("given-t", "lox-lh2-%g" % p, [("LOX", 6), ("LH2", 1)], p,
                       temps=[300, 600, 1500, 3000]))
        cs.append(case("given-t", "ap-al-htpb-%g" % p, [("AP", 68), ("AL", 18), ("HTPB", 14)], p,
                       temps=[500, 1000, 2000, 3000]))
        cs.append(case("given-t", "n2o4-udmh-%g" % p, [("N2O4", 4), ("UDMH", 1)], p,
                       temps=[500, 1000, 2500]))
        cs.append(case("given-t", "lean-rp1-%g" % p, [("LOX", 10), ("RP1", 1)], p,
                       temps=[250, 400, 800]))
        cs.append(case("given-t", "rich-ch4-%g" % p, [("LOX", 1), ("LCH4", 1)], p,
                       temps=[300, 700, 1200, 2000]))
    # The points that once did not converge.
    cs.append(case("stuck", "al40-lox60", [("AL", 40), ("LOX", 60)], 14.696,
                   temps=[1000, 2000, 3000]))
    cs.append(case("stuck", "n2o4-udmh-500k", [("N2O4", 4), ("UDMH", 1)], 0.1, temps=[500]))
    cs.append(case("stuck", "lox-lh2-247k", [("LOX", 1.5), ("LH2", 1)], 0.1, temps=[247.7]))
    cs.append(case("stuck", "kclo4-rp1-1060k", [("KCLO4", 30), ("RP1", 70)], 13.84,
                   temps=[1060]))
    cs.append(case("stuck", "be-n2o4-plateau", [("BE", 5.5), ("N2O4", 94.5)], 1000, pe=[PSIA]))
    cs.append(case("stuck", "h2o2-n2o4-cold", [("H2O2", 20), ("N2O4", 80)], 652, pe=[65.21],
                   eps=[122.6], frozen=True))
    cs.append(case("stuck", "rp1-ng-b", [("RP1", 82.25), ("NG", 14), ("B", 3.75)], 3.6,
                   pe=[0.1]))
    cs.append(case("stuck", "lch4-lox-ion", [("LCH4", 70), ("LOX", 30)], 100, pe=[PSIA],
                   ions=True))
    # Detonations at 1 and 10 atm.
    for p in (14.696, 146.96):
        cs.append(case("detonation", "h2-o2-%g" % p, [("H2", 11.189834), ("O2", 88.810166)], p,
                       det=298.15))
        cs.append(case("detonation", "ch4-o2-%g" % p, [("CH4", 20.043038), ("O2", 79.956962)],
                       p, det=298.15))
        cs.append(case("detonation", "h2-air-%g" % p, [("H2", 2.85), ("AIR", 97.15)], p,
                       det=298.15))
    return cs


def random_cases(n, seed=20):
    rng = random.Random(seed)
    out = []
    while len(out) < n:
        k = rng.randint(2, 5)
        keys = rng.sample(RANDOM_POOL, k)
        ions = rng.random() < 0.2
        mix = [(key, round(rng.uniform(0.05, 1.0) ** 1.5, 4) + 0.01) for key in keys]
        if len(elements(mix)) > (10 if ions else 11):
            continue
        pc = round(math.exp(rng.uniform(math.log(1.0), math.log(5000.0))), 3)
        name = "r%03d" % len(out)
        if rng.random() < 0.25:
            temps = sorted(round(rng.uniform(300.0, 5500.0), 1) for _ in range(rng.randint(1, 3)))
            out.append(case("random", name, mix, pc, temps=temps, ions=ions))
            continue
        pe = sorted({round(pc / math.exp(rng.uniform(math.log(2.0), math.log(1000.0))), 4)
                     for _ in range(rng.randint(0, 2))}, reverse=True)
        eps = sorted({round(math.exp(rng.uniform(math.log(1.5), math.log(150.0))), 2)
                      for _ in range(rng.randint(0 if pe else 1, 2))})
        out.append(case("random", name, mix, pc, pe=pe, eps=eps, frozen=rng.random() < 0.3,
                        ions=ions))
    return out


def all_cases():
    return families() + random_cases(400)


# ------------------------------------------------------------ kalp side

def fmt(x):
    """A real with its decimal point, as the program's fields want it."""
    return ("%.6f" % x).rstrip("0")


def kalp_input(c):
    keys = [k for k, _ in c["mix"]]
    lines = ["1", "LIB", ""]
    for key in keys:
        name, atoms, hf, rho, _ = POOL[key]
        lines += [name, "%s,%s" % (fmt(hf), fmt(rho)),
                  "".join("%-2s,%s," % (sym, fmt(n)) for sym, n in atoms.items())]
    lines += ["*", "WTS", ",".join(fmt(w) for _, w in c["mix"]), "0",
              "CHP", fmt(c["pc"]), "0"]
    if c["ions"]:
        lines.append("ION")
    if c["det"] is not None:
        lines += ["DET", fmt(c["det"]), "0"]
    elif c["temps"]:
        lines += ["TEM"] + [fmt(t) for t in c["temps"]] + ["0"]
    else:
        if c["pe"]:
            lines += ["EXP"] + [fmt(p) for p in c["pe"]] + ["0"]
        if c["eps"]:
            lines += ["EPS"] + [fmt(e) for e in c["eps"]] + ["0"]
        if c["frozen"]:
            lines.append("FRZ")
        if not c.get("throat", True):
            lines.append("NTH")
    lines += ["XEQ", "END"]
    return "\n".join(lines) + "\n"


def parse_kalp(text):
    """Columns of the results pages: label, rows, iterations, species amounts; the c* values,
    the species considered, whether the case was terminated, and the detonation."""
    lines = text.splitlines()
    rows = {"PRESSURE(PSIA)": "p", "ISP": "isp", "TEMPERATURE(K)": "t",
            "MOLECULAR WGT": "mw", "MOLES GAS/100G": "ngas", "GAMMA": "gamma",
            "ENTH KCAL/100G": "h", "GAS  MOL WT": "mgas", "ITERATIONS": "iter"}
    columns, cstar, considered = [], [], set()
    i = 0
    in_list = False
    while i < len(lines):
        line = lines[i]
        if line.startswith("0   SPECIES CONSIDERED"):
            in_list = True
            i += 1
            continue
        if in_list:
            m = re.match(r"^  (.{8})\s+[-\d.]+\s+[-\d.]+\s*$", line)
            if m:
                considered.add(m.group(1).strip())
                i += 1
                continue
            if line.strip() not in ("1", ""):
                in_list = False
        m = re.search(r"CSTAR \(FT/SEC\)=\s*([-\d.]+)", line)
        if m:
            cstar.append(float(m.group(1)))
        if line.startswith(" PRESSURE(PSIA)"):
            head = lines[i - 1]
            n = (len(line) - 15) // 14
            page = [dict(label=head[22 + 12 * p:30 + 12 * p].strip(), species={})
                    for p in range(n)]
            j = i
            while j < len(lines) and not lines[j].startswith(" MOLES/100 GRAM"):
                key = rows.get(lines[j][1:15].strip())
                if key:
                    for p in range(n):
                        f = lines[j][15 + 14 * p:29 + 14 * p]
                        try:
                            page[p][key] = float(f)
                        except ValueError:
                            page[p][key] = float("nan")
                j += 1
            j += 1
            while j < len(lines) and not lines[j].startswith(" GAS MOLE FRACS"):
                row = lines[j]
                if len(row) >= 29 and row[0] == " " and row[1] != " ":
                    name = row[1:15].strip()
                    for p in range(n):
                        try:
                            page[p]["species"][name] = float(row[15 + 14 * p:29 + 14 * p])
                        except ValueError:
                            pass
                j += 1
            columns.extend(page)
            i = j
            continue
        i += 1
    gram_atoms = {}
    for i, line in enumerate(lines):
        if line.startswith(" GRAM ATOMS") and i + 1 < len(lines):
            syms = line[11:].split()
            vals = lines[i + 1][11:].split()
            gram_atoms = {sym: float(v) for sym, v in zip(syms, vals)}
            break
    det = parse_detonation(text) if "FINAL DETONATION CONDITIONS" in text else None
    return dict(columns=columns, cstar=cstar, considered=sorted(considered),
                terminated="THIS CASE TERMINATED" in text, det=det, gram_atoms=gram_atoms)


def run_kalp(args):
    kalp, c = args
    d = tempfile.mkdtemp(prefix="kalp_sweep_")
    try:
        shutil.copy(os.path.join(ROOT, "data", "PYRCAL.DAT"), d)
        with open(os.path.join(d, "INPUT.DAT"), "w") as f:
            f.write(kalp_input(c))
        r = subprocess.run([kalp], cwd=d, capture_output=True, text=True, timeout=120)
        text = open(os.path.join(d, "FORT.3")).read() if os.path.exists(
            os.path.join(d, "FORT.3")) else ""
        out = parse_kalp(text)
        out["status"] = r.returncode
        out["console"] = r.stdout[-2000:] + r.stderr[-2000:]
        return c["id"], out
    except subprocess.TimeoutExpired:
        return c["id"], dict(columns=[], cstar=[], considered=[], terminated=True, det=None,
                             status=-1, console="timeout")
    finally:
        shutil.rmtree(d, ignore_errors=True)


# ------------------------------------------------------------ CEA side

def cea_number(s):
    s = s.strip()
    m = re.match(r"^([-+]?\d*\.?\d+)([-+]\d+)$", s)
    if m:
        return float(m.group(1) + "e" + m.group(2))
    return float(s)


# The gases of the detonations go to CEA under the names of its own data, from
# which it takes their heat capacities for the unburned gas.
CEA_GAS_NAMES = {"H2": "H2", "O2": "O2", "CH4": "CH4", "AIR": "Air"}


def cea_reactants(c):
    out = []
    for key, w in c["mix"]:
        name, atoms, hf, _, t = POOL[key]
        formula = " ".join("%s %s" % (sym, fmt(n)) for sym, n in atoms.items())
        out.append(" name=%s %s wt=%s h,cal=%s t,k=%.2f" % (
            CEA_GAS_NAMES.get(key, "R" + key), formula, fmt(w), fmt(hf * 1000.0), t))
    return out


def cea_decks(c):
    """The CEA problems of a case: (point names, deck lines). Every given temperature and
    every exit is a problem of its own, so that a point where CEA stops does not take the
    points after it along."""
    reac = ["reac"] + cea_reactants(c)
    ions = " ions" if c["ions"] else ""
    tail = reac + ["output calories short", "end"]
    p = fmt(c["pc"])
    if c["det"] is not None:
        return [(["det"], ["prob case=K det p,psia=%s, t,k=%.2f" % (p, c["det"])] + tail)]
    if c["temps"]:
        return [(["T%g" % t], ["prob case=K tp p,psia=%s t,k=%.2f%s" % (p, t, ions)] + tail)
                for t in c["temps"]]
    decks = []
    for pe in c["pe"]:
        decks.append((["chamber", "throat", "pe%g" % pe], [
            "prob case=K rocket equilibrium p,psia=%s pi/p=%.6g%s" % (p, c["pc"] / pe, ions)]
            + tail))
    for e in c["eps"]:
        decks.append((["chamber", "throat", "eps%g" % e], [
            "prob case=K rocket equilibrium p,psia=%s supar=%.6g%s" % (p, e, ions)] + tail))
    return decks


def frozen_deck(c, pressure):
    ions = " ions" if c["ions"] else ""
    return ["prob case=K rocket frozen nfz=1 p,psia=%s pi/p=%.6g%s" % (
        fmt(c["pc"]), c["pc"] / pressure, ions)] + ["reac"] + cea_reactants(c) + [
        "output calories short", "end"]


_CEA_DIR = None


def cea_run(lines):
    """Runs one CEA deck in this process's own directory; its output."""
    global _CEA_DIR
    import rocketcea
    from rocketcea import py_cea
    if _CEA_DIR is None:
        _CEA_DIR = tempfile.mkdtemp(prefix="cea_sweep_")
        here = os.path.dirname(rocketcea.__file__)
        for f in ("thermo.lib", "trans.lib"):
            os.symlink(os.path.join(here, f), os.path.join(_CEA_DIR, f))
        open(os.path.join(_CEA_DIR, "f.inp"), "w").close()
    for i, ln in enumerate(lines):
        py_cea.setinpline(i + 1, ln + " ")
    for i in range(len(lines) + 1, 51):
        py_cea.setinpline(i, " ")
    py_cea.py_cea(_CEA_DIR + os.sep + " ", "f.inp ", 1, 1)
    with open(os.path.join(_CEA_DIR, "f.out")) as f:
        return f.read()


CEA_ROWS = {"Pinf/P": "pratio", "P, ATM": "p_atm", "T, K": "t", "H, CAL/G": "h",
            "M, (1/n)": "m", "MW, MOL WT": "mw", "GAMMAs": "gamma", "Ae/At": "aeat",
            "CSTAR, FT/SEC": "cstar", "Isp, LB-SEC/LB": "isp", "P/P1": "p_ratio",
            "DET VEL,M/SEC": "ud"}
CEA_MESSAGES = ("NO CONVERGENCE", "DID NOT CONVERGE", "CALCULATIONS STOPPED", "DID NOT SATISFY",
                "TRY REMOVING", "SINGULAR", "POINTS WERE OMITTED", "RESULTS MAY BE WRONG",
                "LOW TEMPERATURE IMPLIES", "DIFFICULTY IN LOCATING", "CALCULATIONS WERE STOPPED",
                "FATAL", "FAILED TO ESTABLISH", "OUT OF RANGE")


def parse_cea(text):
    """CEA's columns (a dict of rows each, the performance rows in their own columns, the mole
    fractions in 'x') and the warnings it wrote."""
    cols = []
    block = None
    in_fractions = False
    messages = sorted({m for m in CEA_MESSAGES if m in text})
    for line in text.splitlines():
        label = line[:16].strip()
        starts = label in ("Pinf/P", "P1, ATM") or (
            label == "P, ATM" and (block is None or "p_atm" in block[0]))
        if starts:
            body = line[16:].rstrip()
            block = [dict(x={}) for _ in range((len(body) + 8) // 9)]
            cols.extend(block)
            in_fractions = False
        if block is None:
            continue
        if line.startswith(" MOLE FRACTIONS"):
            in_fractions = True
            continue
        if in_fractions:
            if line.startswith("  *") or line.startswith(" NOTE.") or \
                    line.startswith("  PRODUCTS WHICH"):
                in_fractions = False
                block = None
                continue
            name = line[:16].strip().lstrip("*")
            vals = [line[16 + 9 * i:25 + 9 * i] for i in range(len(block))]
            try:
                got = [(b, cea_number(v)) for b, v in zip(block, vals) if v.strip()]
            except ValueError:
                continue  # a frozen problem lists its one composition across the line
            for b, v in got:
                b["x"][name] = v
            continue
        key = CEA_ROWS.get(label)
        if key is None:
            continue
        vals = []
        for i in range(len(block)):
            f = line[16 + 9 * i:25 + 9 * i]
            try:
                vals.append(cea_number(f) if f.strip() else None)
            except ValueError:
                vals.append(None)
        for b, v in zip(block, vals):
            if v is not None:
                b[key] = v
    return dict(columns=cols, messages=messages)


def cea_case(c):
    """CEA's figures of a case: per requested point its figures (None where CEA gave none)
    and CEA's warnings."""
    out = dict(key=cea_key(c), points={}, messages=[])
    pts = out["points"]
    try:
        for names, deck in cea_decks(c):
            res = parse_cea(cea_run(deck))
            out["messages"] += [m for m in res["messages"] if m not in out["messages"]]
            cols = res["columns"]
            if names == ["det"]:
                col = cols[0] if cols else {}
                pts["det"] = dict(t=col.get("t"), m=col.get("m"), p_ratio=col.get("p_ratio"),
                                  ud=col.get("ud")) if col.get("ud") else None
            elif names[0].startswith("T"):
                t = float(names[0][1:])
                match = [col for col in cols if col.get("t") and abs(col["t"] - t) < 0.01]
                pts[names[0]] = point_of(match[0]) if match else None
            else:
                # chamber, throat, and the exit.
                if pts.get("chamber") is None:
                    pts["chamber"] = point_of(cols[0]) if cols else None
                if pts.get("throat") is None:
                    ok = len(cols) > 1 and cols[1].get("aeat") == 1.0
                    pts["throat"] = point_of(cols[1]) if ok else None
                pts[names[2]] = point_of(cols[2]) if len(cols) > 2 else None
        if c["frozen"] and not c["temps"] and c["det"] is None:
            exits = ["pe%g" % p for p in c["pe"]] + ["eps%g" % e for e in c["eps"]]
            for i, name in enumerate(exits):
                tag = "frz%d" % (i + 1)
                pts[tag] = None
                if pts.get(name) is None:
                    continue
                # An area ratio's pressure from its Pinf/P (five digits), not from its
                # P, ATM, which CEA prints with one or two at the lowest pressures (8E-05
                # atm for 8.25E-05): a frozen point at 1.2E-3 psia was taken 3 % off KALP's.
                ratio = pts[name].get("pratio")
                if i < len(c["pe"]):
                    pe = c["pe"][i]
                elif ratio:
                    pe = c["pc"] / ratio
                else:
                    pe = pts[name]["p_atm"] * PSIA
                fres = parse_cea(cea_run(frozen_deck(c, pe)))
                out["messages"] += ["frozen: " + m for m in fres["messages"]
                                    if "frozen: " + m not in out["messages"]]
                fcols = fres["columns"]
                if len(fcols) > 2:
                    pts[tag] = point_of(fcols[2])
                    pts[tag]["p"] = pe
    except Exception as ex:  # a CEA run that breaks counts as CEA's failure
        out["messages"].append("python: %r" % ex)
    return c["id"], out


def point_of(col):
    p = {k: col.get(k) for k in ("p_atm", "pratio", "t", "h", "m", "mw", "gamma", "aeat", "cstar",
                                 "isp")}
    if p["mw"] is None:
        p["mw"] = p["m"]
    p["x"] = col["x"]
    return p


def cea_key(c):
    return hashlib.sha1(json.dumps(cea_decks(c)).encode()).hexdigest()[:16]


# ------------------------------------------------------------ data fit

_FIT = {}


def _pyrcal_entries():
    """The species entries of data/PYRCAL.DAT, by name: (atoms per molecule by
    element symbol, H1200, S1200, the set from 1200 K, the set below it), read
    once."""
    if "entries" in _FIT:
        return _FIT["entries"]
    lines = open(os.path.join(ROOT, "data", "PYRCAL.DAT")).read().splitlines()
    i = [j for j, ln in enumerate(lines) if re.match(r"^\s+\d+\s+\d+\s*$", ln)][0]
    out = {}
    j = i + 1
    while j + 4 < len(lines):
        rec = lines[j + 1]
        if len(rec) < 73:
            break
        try:
            h, s = float(rec[36:51]), float(rec[51:65])
        except ValueError:
            break
        atoms = {}
        for sym, n in re.findall(r"([A-Z][A-Z]?)\s*(-?\d+\.\d+)", lines[j]):
            if float(n) != 0:
                atoms[sym] = float(n)
        # 5F15.8 from column 1; 4F15.8 from column 13 and one F15.8: fixed
        # columns, as a large coefficient runs into its neighbour.
        high = [float(lines[j + 2][c:c + 15]) for c in range(0, 75, 15)]
        low = [float(lines[j + 3][c:c + 15]) for c in range(12, 72, 15)] + [float(lines[j + 4][0:15])]
        out[rec[65:73].strip()] = (atoms, h, s, high, low)
        j += 5
    _FIT["entries"] = out
    return out


def kalp_atoms(name):
    """Atoms per molecule of a species of data/PYRCAL.DAT, by element symbol."""
    entry = _pyrcal_entries().get(name)
    return entry[0] if entry else {}


def kalp_grt(name, t):
    """G/RT of a species as the program evaluates it (Real aside)."""
    _, h0, s0, hi, lo = _pyrcal_entries()[name]
    if t < 1200:
        x = t / 1000
        c = lo[:5]
        h = h0 + c[0] * (x - 1.2) + c[1] * (x * x - 1.44) / 2 + c[2] * (x ** 3 - 1.728) / 3 + \
            c[3] * (x ** 4 - 2.0736) / 4 + c[4] * (x ** 5 - 2.48832) / 5
        s = s0 + c[0] * (math.log(x) - 0.18232) + c[1] * (x - 1.2) + c[2] * (x * x - 1.44) / 2 + \
            c[3] * (x ** 3 - 1.728) / 3 + c[4] * (x ** 4 - 2.0736) / 4
    else:
        u, y = t / 1000, 1000 / t
        c = hi
        h = h0 + c[0] * (u - 1.2) + c[1] * (math.log(u) - 0.18232) + c[2] * (0.8333333 - y) + \
            c[3] * (0.6944444 - y * y) / 2 + c[4] * (0.5787037 - y ** 3) / 3
        s = s0 + c[0] * (math.log(u) - 0.18232) + c[1] * (0.8333333 - y) + \
            c[2] * (0.6944444 - y * y) / 2 + c[3] * (0.5787037 - y ** 3) / 3 + \
            c[4] * (0.48225307 - y ** 4) / 4
    return h * 1000 / (1.98726 * t) - s / 1.98726


def nasa_grt(name, t):
    """G/RT of a species from NASA's thermo.inp (1 bar), NaN outside its ranges."""
    if "nasa" not in _FIT:
        _FIT["nasa"] = open("/usr/lib/python3/dist-packages/rocketcea/thermo.inp").read() \
            .splitlines()
    ti = _FIT["nasa"]

    def num(f):
        f = f.strip()
        return float(f.replace("D", "E")) if f else 0.0
    for i, ln in enumerate(ti):
        if ln and ln[0] != " " and ln[:18].split()[:1] == [name]:
            k = i + 2
            for _ in range(int(ti[i + 1][:2])):
                lo_t, hi_t = float(ti[k][:11]), float(ti[k][11:22])
                a = [num(ti[k + 1][16 * q:16 * q + 16]) for q in range(5)] + \
                    [num(ti[k + 2][16 * q:16 * q + 16]) for q in range(5)]
                if lo_t <= t <= hi_t:
                    h = (-a[0] / t ** 2 + a[1] * math.log(t) / t + a[2] + a[3] * t / 2 +
                         a[4] * t ** 2 / 3 + a[5] * t ** 3 / 4 + a[6] * t ** 4 / 5 + a[8] / t)
                    s = (-a[0] / t ** 2 / 2 - a[1] / t + a[2] * math.log(t) + a[3] * t +
                         a[4] * t ** 2 / 2 + a[5] * t ** 3 / 3 + a[6] * t ** 4 / 4 + a[9])
                    return h - s
                k += 3
            break
    return float("nan")


def fit_error(cea_name, kalp_name_, t):
    """KALP's G/RT less NASA's for one species at t (both per atm), or NaN."""
    try:
        d = kalp_grt(kalp_name_, t) - nasa_grt(cea_name, t)
    except (KeyError, ValueError):
        return float("nan")
    # KALP's gases are at 1 atm, NASA's at 1 bar: G/RT is ln 1.01325 higher at 1 atm.
    return d if condensed(cea_name) else d - math.log(1.01325)


# ------------------------------------------------------------ compare

def rel(a, b):
    if a is None or b is None or b == 0 or a != a:
        return float("nan")
    return 100.0 * (a - b) / b


def kalp_points(c, k):
    """KALP's columns by the names of the requested points; None where it gave none
    (a terminated case) and the iteration count."""
    cols = k["columns"]
    names = []
    if c["temps"]:
        names = ["T%g" % t for t in c["temps"]]
    else:
        names = ["chamber"] + (["throat"] if c.get("throat", True) else [])
        names += ["pe%g" % p for p in c["pe"]] + ["eps%g" % e for e in c["eps"]]
        if c["frozen"]:
            names += ["frz%d" % (i + 1) for i in range(len(c["pe"]) + len(c["eps"]))]
    out = {}
    for i, n in enumerate(names):
        col = cols[i] if i < len(cols) else None
        if col is not None:
            col = dict(col)
            col["converged"] = col.get("iter", 99) <= ITMAX
        out[n] = col
    return out


def element_balance(kp, k):
    """The largest relative difference between the gram-atoms of the printed products
    (6 decimals, species below the print threshold left out) and the formulation's
    (4 decimals; elements of 0.05 gram-atoms per 100 g or more)."""
    total = {}
    for name, y in kp["species"].items():
        for sym, n in kalp_atoms(name).items():
            total[sym] = total.get(sym, 0.0) + n * y
    worst = 0.0
    for sym, b in k.get("gram_atoms", {}).items():
        if b >= 0.05:  # the report gives B to 4 decimals
            worst = max(worst, abs(total.get(sym, 0.0) - b) / b)
    return worst


class Point:
    """One compared state point."""

    def __init__(self, c, name):
        self.case, self.name = c, name
        self.status = ""  # ok, solver, data, kalp-fail, cea-fail, both-fail
        self.diffs = []   # (quantity, kalp, cea, diff %, tolerance %)
        self.worst = 0.0  # largest diff over tolerance
        self.iterations = None
        self.missing = []  # CEA major species that KALP's data lacks
        self.balance = None  # where CEA gave nothing: KALP's element balance

    def add(self, q, kv, cv, tol, resolution=0.0):
        """resolution: the half unit of the last digit KALP prints, within which a figure
        agrees whatever its relative difference."""
        d = rel(kv, cv)
        self.diffs.append((q, kv, cv, d, tol))
        if d == d:
            self.worst = max(self.worst, 0.0 if abs(kv - cv) <= resolution else abs(d) / tol)
        else:
            self.worst = max(self.worst, 99.0)


PHASE_TAG = re.compile(r"\((cr|L|a|b|c|d|gr|I|II|III|IV|V)\)$")


def condensed(name):
    """A condensed phase by NASA's name: it ends in a phase tag, (cr), (L), (a), (gr), (II)..."""
    return bool(PHASE_TAG.search(name))


def substance(name):
    """A condensed phase's substance: its name without the phase tag."""
    return PHASE_TAG.sub("", name)


def kalp_name(cea_name, renames):
    return renames.get(cea_name, cea_name)


def load_renames():
    out = {}
    path = os.path.join(ROOT, "data", "PYRCAL.FIG")
    if os.path.exists(path):
        for line in open(path):
            m = re.match(r"^\s+(\S+) is named (\S+)\s*$", line)
            if m:
                out[m.group(1)] = m.group(2)
    return out


def compare_point(c, name, kp, cp, k, renames):
    pt = Point(c, name)
    kalp_ok = kp is not None and kp["converged"]
    if kp is not None:
        pt.iterations = kp.get("iter")
    if cp is None:
        pt.status = "cea-fail" if kalp_ok else "both-fail"
        if kalp_ok and not name.startswith("frz"):
            pt.balance = element_balance(kp, k)
        return pt
    if not kalp_ok:
        pt.status = "kalp-fail"
    # CEA's products (of 1E-3 mole fraction, or 1E-3 mol/100 g condensed, at least: enough
    # to move a major product by several per cent) that the case's species list lacks.
    considered = set(k["considered"])
    for sp, x in cp["x"].items():
        amount = x * 100.0 / cp["mw"] if condensed(sp) else x
        if amount >= MISSING and kalp_name(sp, renames) not in considered:
            pt.missing.append(sp)
    if kp is None:
        if pt.missing:
            pt.status = "data"
        return pt
    frozen = name.startswith("frz")
    pt.add("T", kp.get("t"), cp["t"], TOL_FIGURE)
    if name == "chamber" or name.startswith("T"):
        pt.add("MW", kp.get("mw"), cp["mw"], TOL_FIGURE)
        if name.startswith("T"):
            # H is compared as a figure only where it is not near zero.
            if cp.get("h") is not None and abs(cp["h"]) > 50:
                pt.add("H", kp.get("h"), cp["h"] / 10.0, TOL_FIGURE)
    if name != "chamber" and not name.startswith("T"):
        pt.add("Isp", kp.get("isp"), cp["isp"], TOL_FIGURE)
    if name == "throat":
        pt.add("P", kp.get("p"), cp["p_atm"] * PSIA, TOL_PRESSURE, PRINTED_P)
        if k["cstar"]:
            pt.add("c*", k["cstar"][0], cp["cstar"], TOL_FIGURE)
    if name.startswith("eps"):
        pt.add("P", kp.get("p"), cp["p_atm"] * PSIA, TOL_PRESSURE, PRINTED_P)
    phase_only = False  # the phases of a substance differ, its amount agrees
    if not frozen:
        # Mole fractions over all products (CEA's basis) and condensed amounts.
        mw = kp.get("mw") or float("nan")
        substance_kalp, substance_cea = {}, {}
        for name_k, y in kp["species"].items():
            nasa = {v: k for k, v in renames.items()}.get(name_k, name_k)
            if condensed(nasa):
                f = substance(nasa)
                substance_kalp[f] = substance_kalp.get(f, 0.0) + y
        for sp, x in cp["x"].items():
            kn = kalp_name(sp, renames)
            if condensed(sp):
                amount = x * 100.0 / cp["mw"]
                substance_cea[substance(sp)] = substance_cea.get(substance(sp), 0.0) + amount
                if amount >= CONDENSED_MAJOR:
                    ky = kp["species"].get(kn, 0.0)
                    before = pt.worst
                    pt.add("n " + sp, ky, amount, TOL_SPECIES)
                    if pt.worst > 1.0 >= before:
                        # Judged again below on the substance's total.
                        f = substance(sp)
                        if abs(rel(substance_kalp.get(f, 0.0), sum(
                                a * 100.0 / cp["mw"] for s2, a in cp["x"].items()
                                if condensed(s2) and substance(s2) == f))) <= TOL_SPECIES:
                            phase_only = True
                            pt.worst = before
            elif x >= MAJOR:
                ky = kp["species"].get(kn, 0.0) * mw / 100.0
                pt.add("x " + sp, ky, x, TOL_SPECIES)
    if pt.status != "kalp-fail":
        pt.status = "ok" if pt.worst <= 1.0 else ("data" if pt.missing else "solver")
        if pt.status == "solver" and kp.get("t"):
            # Every quantity off is the amount of a species whose data the
            # converter fitted 1E-3 of RT or more off NASA's at this point.
            off = [q for q, kv, cv, d, tol in pt.diffs if d == d and abs(d) > tol]
            fits = [fit_error(q[2:], kalp_name(q[2:], renames), kp["t"])
                    for q in off if q[:2] in ("x ", "n ")]
            if off and len(fits) == len(off) and all(abs(f) >= FIT_OFF for f in fits):
                pt.status = "data"
                pt.missing.append("fit %s" % ",".join("%+.4f" % f for f in fits))
            # A condensed phase of KALP's that CEA's data does not hold at
            # this temperature (KALP extends every condensed phase beyond its
            # NASA range), or another phase of one of CEA's substances.
            kalp_to_nasa = {v: k for k, v in renames.items()}
            for name_k, y in kp["species"].items():
                nasa = kalp_to_nasa.get(name_k, name_k)
                if y >= CONDENSED_MAJOR and condensed(nasa) and \
                        cp["x"].get(nasa, 0.0) * 100.0 / cp["mw"] < 0.5 * y:
                    if nasa_grt(nasa, kp["t"]) != nasa_grt(nasa, kp["t"]):
                        pt.status = "data"
                        pt.missing.append("%s outside NASA's range" % nasa)
                    elif any(substance(sp) == substance(nasa) and condensed(sp)
                             for sp in cp["x"] if cp["x"][sp] > 0):
                        pt.status = "data"
                        pt.missing.append("phase of %s" % substance(nasa))
        if pt.status == "ok" and phase_only:
            pt.status = "data"
            pt.missing.append("phase")
    elif pt.missing:
        pt.status = "data"
    return pt


def compare_case(c, k, cea, renames):
    if c["det"] is not None:
        pt = Point(c, "det")
        cp = cea["points"].get("det")
        kd = k.get("det")
        if not cp or not cp.get("t"):
            pt.status = "cea-fail" if kd else "both-fail"
            return [pt]
        if not kd:
            pt.status = "kalp-fail"
            return [pt]
        pt.add("UD", kd["ud"], cp["ud"], TOL_FIGURE)
        pt.add("P/P1", kd["p"] / c["pc"], cp["p_ratio"], TOL_FIGURE)
        pt.add("T", kd["t"], cp["t"], TOL_FIGURE)
        pt.add("MW", kd["mw"], cp["m"], TOL_FIGURE)
        pt.status = "ok" if pt.worst <= 1.0 else "solver"
        return [pt]
    kps = kalp_points(c, k)
    out = []
    for name, kp in kps.items():
        out.append(compare_point(c, name, kp, cea["points"].get(name), k, renames))
    # The points after a chamber that differs by the data expand other products.
    if out and out[0].name == "chamber" and out[0].status == "data":
        for pt in out[1:]:
            if pt.status == "solver":
                pt.status = "data"
                pt.missing.append("from the chamber")
    return out


# ------------------------------------------------------------ test table

# Random cases that once did not converge where CEA does, tested too: r142,
# KClO4/HNO3 at 1955 K and 4878 psia (Cl entering at the trace threshold and
# dropped again by the step after, every time).
TEST_EXTRA = ("random/r142", "random/r087", "random/r068", "random/r111")


def write_test_table(cases, kalp, cea, path):
    """The chosen subset: every case of the families 'stuck', 'ions', 'low-pressure',
    'given-t', 'be-k-s', every tenth random case and TEST_EXTRA, with CEA's figures of the points
    where the two agree (checked without CEA by tests/perf/sweep_test.cpp)."""
    renames = load_renames()
    chosen = [c for c in cases if c["family"] in ("stuck", "ions", "low-pressure", "be-k-s",
                                                   "detonation")
              or (c["family"] == "given-t" and c["id"].endswith("-0.1"))
              or (c["family"] == "random" and int(c["id"][-3:]) % 10 == 0)
              or c["id"] in TEST_EXTRA]
    lines = ["# Cases of the validation sweep (tools/cea_sweep.py --write-tests) with NASA CEA's",
             "# figures (rocketcea 1.1.18), checked without CEA by tests/perf/sweep_test.cpp.",
             "# Per case: 'case ID', the answer file as one line ('input', \\n between records),",
             "# 'converges' when every column of the report must converge within the default",
             "# limit, then 'fig COLUMN QUANTITY CEA TOLERANCE% RESOLUTION' (COLUMN counts the",
             "# report's columns from 1, or 'det' for the final detonation conditions; QUANTITY",
             "# t p isp mw h cstar ud pratio, x:NAME a mole fraction over all products, n:NAME",
             "# moles per 100 g; RESOLUTION the half unit of the last printed digit), 'end'."]
    for c in chosen:
        pts = compare_case(c, kalp[c["id"]], cea[c["id"]], renames)
        figs = []
        names = list(kalp_points(c, kalp[c["id"]]).keys()) if c["det"] is None else ["det"]
        for pt in pts:
            if pt.status != "ok":
                continue
            col = "det" if pt.name == "det" else str(names.index(pt.name) + 1)
            for q, kv, cv, d, tol in pt.diffs:
                key = {"T": "t", "MW": "mw", "H": "h", "Isp": "isp", "P": "p", "c*": "cstar",
                       "UD": "ud", "P/P1": "pratio"}.get(q)
                if key is None:
                    key = ("x:" if q.startswith("x ") else "n:") + kalp_name(q[2:], renames)
                figs.append("fig %s %s %.6g %g %g" % (col, key, cv, tol,
                                                     PRINTED_P if key == "p" else 0))
        if not figs:
            continue
        lines.append("case %s" % c["id"])
        lines.append("input " + kalp_input(c).replace("\n", "\\n"))
        if c["det"] is None and all(p.status not in ("kalp-fail", "both-fail") for p in pts):
            lines.append("converges")
        lines += figs
        lines.append("end")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return len([ln for ln in lines if ln.startswith("case ")])


# ------------------------------------------------------------ report

def summarise(points, worst_n):
    fams = []
    for p in points:
        if p.case["family"] not in fams:
            fams.append(p.case["family"])
    statuses = ["ok", "solver", "data", "kalp-fail", "cea-fail", "both-fail"]
    print("%-14s %6s %6s " % ("family", "cases", "points") +
          " ".join("%9s" % s for s in statuses) + " %6s %6s %8s" % ("median", "max it", "worst"))
    total = {s: 0 for s in statuses}
    for fam in fams + ["all"]:
        sel = [p for p in points if fam == "all" or p.case["family"] == fam]
        ncase = len({p.case["id"] for p in sel})
        counts = {s: sum(1 for p in sel if p.status == s) for s in statuses}
        its = [p.iterations for p in sel if p.iterations is not None and p.iterations <= ITMAX]
        worst = max([p.worst for p in sel if p.status in ("ok", "solver")] or [0])
        print("%-14s %6d %6d " % (fam, ncase, len(sel)) +
              " ".join("%9d" % counts[s] for s in statuses) +
              " %6s %6s %8.2f" % (int(sorted(its)[len(its) // 2]) if its else "-",
                                  int(max(its)) if its else "-", worst))
        if fam == "all":
            total = counts
    bad = [p for p in points if p.status in ("solver", "kalp-fail", "data")]
    bad.sort(key=lambda p: (p.status != "kalp-fail", -p.worst))
    print()
    print("Worst points (diff % over tolerance; kalp-fail first):")
    for p in bad[:worst_n]:
        worst = sorted(p.diffs, key=lambda d: -(abs(d[3]) / d[4] if d[3] == d[3] else 99))[:3]
        ds = "; ".join("%s %.5g/%.5g %+.2f%%" % (q, kv if kv is not None else float("nan"),
                                                cv if cv is not None else float("nan"), d)
                       for q, kv, cv, d, tol in worst)
        print("  %-9s %-40s %-8s it=%-4s %s%s" % (
            p.status, p.case["id"], p.name, p.iterations, ds,
            (" missing " + ",".join(p.missing)) if p.missing else ""))
    cf = [p for p in points if p.status == "cea-fail"]
    if cf:
        print()
        bal = [p.balance for p in cf if p.balance is not None]
        print("Points where CEA gave no result and KALP converged (%d; element balance of the "
              "printed products within %.2g at worst, median %.2g):" % (
                  len(cf), max(bal or [0]), sorted(bal)[len(bal) // 2] if bal else 0))
        for p in cf[:worst_n]:
            print("  %-40s %-8s it=%-4s balance %s" % (
                p.case["id"], p.name, p.iterations,
                "%.1e" % p.balance if p.balance is not None else "-"))
    return total


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kalp", default=os.path.join(ROOT, "build", "release", "kalp"))
    ap.add_argument("--jobs", type=int, default=8)
    ap.add_argument("--cea-run", action="store_true", help="run CEA again for every case")
    ap.add_argument("--family", nargs="*", help="only these families (or case ids)")
    ap.add_argument("--worst", type=int, default=30)
    ap.add_argument("--write-tests", action="store_true")
    ap.add_argument("--json", help="also write every compared point to this file")
    ap.add_argument("--show", help="print KALP's and CEA's figures of one case id")
    args = ap.parse_args()
    kalp = os.path.abspath(args.kalp)

    cases = all_cases()
    if args.family:
        cases = [c for c in cases if c["family"] in args.family or c["id"] in args.family]
    store = {}
    if os.path.exists(CEA_STORE):
        store = json.load(open(CEA_STORE))
    todo = [c for c in cases if args.cea_run or c["id"] not in store or
            store[c["id"]].get("key") != cea_key(c)]
    with multiprocessing.Pool(args.jobs) as pool:
        if todo:
            print("running CEA on %d cases" % len(todo), file=sys.stderr)
            for cid, res in pool.imap_unordered(cea_case, todo, chunksize=4):
                store[cid] = res
            keep = {c["id"] for c in all_cases()}
            json.dump({k: v for k, v in sorted(store.items()) if k in keep},
                      open(CEA_STORE, "w"), indent=0, sort_keys=True)
        kres = dict(pool.imap_unordered(run_kalp, [(kalp, c) for c in cases], chunksize=4))

    if args.show:
        c = [c for c in cases if c["id"] == args.show][0]
        print(kalp_input(c))
        print(json.dumps(kres[c["id"]], indent=1)[:20000])
        print(json.dumps(store[c["id"]], indent=1)[:20000])
    renames = load_renames()
    points = []
    for c in cases:
        points += compare_case(c, kres[c["id"]], store[c["id"]], renames)
    summarise(points, args.worst)
    if args.write_tests:
        n = write_test_table(cases, kres, store, TEST_TABLE)
        print("\n%d cases written to %s" % (n, os.path.relpath(TEST_TABLE, ROOT)))
    if args.json:
        json.dump([dict(case=p.case["id"], point=p.name, status=p.status, it=p.iterations,
                        diffs=p.diffs, missing=p.missing) for p in points],
                  open(args.json, "w"), indent=0)


if __name__ == "__main__":
    sys.exit(main())
