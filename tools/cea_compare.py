#!/usr/bin/env python3
"""Side-by-side check of the examples against NASA CEA.

Runs every case of examples/ through kalp (with data/PYRCAL.DAT) and the same
problem through NASA CEA (the rocketcea package, Debian `rocketcea`, run with
/usr/bin/python3), and prints one table: chamber temperature, molecular
weight, gamma, c*, throat pressure and specific impulse at every exit point,
equilibrium and frozen, and the Chapman-Jouguet velocity, pressure ratio,
temperature and molecular weight of the detonation examples, with the
relative differences.

    /usr/bin/python3 tools/cea_compare.py [--kalp build/release/kalp] [--json out.json]

The reactants are given to CEA with the formulas and heats of formation the
examples enter with LIB (from the ingredient library, data/INGREDIENTS.DAT),
so both programs burn the same formulation.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

def ingredient_library():
    """tools/kalp-lib as a module: the ingredient library's reader."""
    import importlib.machinery
    import importlib.util
    loader = importlib.machinery.SourceFileLoader("kalp_lib", os.path.join(ROOT, "tools", "kalp-lib"))
    spec = importlib.util.spec_from_loader("kalp_lib", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


# The reactants of the examples: their LIB blocks come from the ingredient
# library (data/INGREDIENTS.DAT), and CEA is given the same formulas and heats
# of formation, under names of their own (so that CEA takes what is given).
LIBRARY_NAMES = {"O2L": "O2(L)", "H2L": "H2(L)", "RP1": "RP-1", "N2O4L": "N2O4(L)",
                 "MMHL": "MMH", "AP": "AP", "ALCR": "AL", "HTPB": "HTPB", "N2H4L": "N2H4(L)",
                 "H2": "H2", "O2": "O2", "CH4": "CH4"}


def reactant(cea_name):
    """Name, CEA formula, heat of formation (cal/mol) and its temperature."""
    lib = ingredient_library()
    e = lib.find(lib.load(), [LIBRARY_NAMES[cea_name]])[0]
    return (cea_name, " ".join("%s %s" % p for p in e.formula), e.hf_value * 1000.0,
            e.hf_temperature)


LOX, LH2, RP1, N2O4, MMH = (reactant(n) for n in ("O2L", "H2L", "RP1", "N2O4L", "MMHL"))
AP, AL, HTPB, N2H4 = (reactant(n) for n in ("AP", "ALCR", "HTPB", "N2H4L"))
H2G, O2G, CH4G = (reactant(n) for n in ("H2", "O2", "CH4"))

# Each example: reactants with weight percent, chamber pressure (psia), exit
# points ('pe' psia or 'eps' area ratio), frozen points, or given temperatures;
# or the initial pressure (psia) and temperature of a detonation.
EXAMPLES = {
    "lox-lh2": dict(mix=[(LOX, 85.714286), (LH2, 14.285714)], pc=1000.0,
                    exit=("pe", 14.696), frozen=True),
    "lox-rp1": dict(mix=[(LOX, 72.222222), (RP1, 27.777778)], pc=1000.0,
                    exit=("pe", 14.696), frozen=True),
    "n2o4-mmh": dict(mix=[(N2O4, 66.666667), (MMH, 33.333333)], pc=500.0,
                     exit=("eps", 40.0), frozen=True),
    "ap-al-htpb": dict(mix=[(AP, 68.0), (AL, 18.0), (HTPB, 14.0)], pc=1000.0,
                       exit=("pe", 14.696), frozen=False),
    "ap-al-htpb-plateau": dict(mix=[(AP, 60.0), (AL, 18.0), (HTPB, 22.0)], pc=1000.0,
                               exit=("pe", 14.696), frozen=False),
    "hydrazine": dict(mix=[(N2H4, 100.0)], pc=300.0, exit=("eps", 50.0), frozen=False),
    "given-temperature": dict(mix=[(LOX, 72.222222), (RP1, 27.777778)], pc=1000.0,
                              temperatures=[2000.0, 2500.0, 3000.0]),
    # Stoichiometric by moles, 2 H2 + O2 and CH4 + 2 O2: the weight percents.
    "h2-o2-detonation": dict(mix=[(H2G, 11.189834), (O2G, 88.810166)],
                             detonation=(14.696, 298.15)),
    "ch4-o2-detonation": dict(mix=[(CH4G, 20.043038), (O2G, 79.956962)],
                              detonation=(14.696, 298.15)),
}


# ---------------------------------------------------------------- kalp side

def run_kalp(kalp, name):
    """Runs the example in a scratch directory; returns the FORT.3 text."""
    src = os.path.join(ROOT, "examples", name)
    with tempfile.TemporaryDirectory() as d:
        for f in os.listdir(src):
            if f.endswith(".DAT"):
                shutil.copy(os.path.join(src, f), d)
        shutil.copy(os.path.join(ROOT, "data", "PYRCAL.DAT"), d)
        subprocess.run([kalp], cwd=d, stdout=subprocess.DEVNULL, check=True)
        with open(os.path.join(d, "FORT.3")) as f:
            return f.read()


def parse_report(text):
    """Columns of the results pages in order: dict of label and rows; and the c* lines."""
    columns, cstar = [], []
    lines = text.splitlines()
    rows = {"PRESSURE(PSIA)": "p", "ISP": "isp", "TEMPERATURE(K)": "t",
            "MOLECULAR WGT": "mw_all", "MOLES GAS/100G": "ngas", "GAMMA": "gamma",
            "ENTH KCAL/100G": "h",
            "GAS  MOL WT": "mw_gas"}
    for i, line in enumerate(lines):
        m = re.search(r"CSTAR \(FT/SEC\)=\s*([-\d.]+)", line)
        if m:
            cstar.append(float(m.group(1)))
        if not line.startswith(" PRESSURE(PSIA)"):
            continue
        head = lines[i - 1]
        n = (len(line) - 15) // 14
        page = [{"label": head[22 + 12 * p: 30 + 12 * p].strip()} for p in range(n)]
        for row in lines[i: i + 12]:
            key = rows.get(row[1:15].strip())
            if key is None:
                continue
            for p in range(n):
                field = row[15 + 14 * p: 29 + 14 * p]
                page[p][key] = float(field) if "*" not in field else float("nan")
        columns.extend(page)
    return columns, cstar


def parse_detonation(text):
    """The final detonation conditions: velocity (m/s), pressure (psia), T, MW."""
    out = {}
    for key, pattern in (("ud", r"FEET/SEC \(\s*([-\d.]+) METERS/MSEC\)"),
                         ("p", r"^\s+PRESSURE \(PSI\)\s+([-\d.]+)\s*$"),
                         ("t", r"^\s+TEMPERATURE \(K\)\s+([-\d.]+)\s*$"),
                         ("mw", r"^\s+MOLECULAR WT\s+([-\d.]+)\s*$")):
        m = re.search(pattern, text, re.MULTILINE)
        out[key] = float(m.group(1)) if m else float("nan")
    out["ud"] *= 1000.0
    return out


# ----------------------------------------------------------------- CEA side

def cea_reactant_cards(mix):
    return "\n".join(" name %s %s wt%%=%.6f t(k)=%.2f h,cal=%.1f" % (r[0], r[1], w, r[3], r[2])
                     for r, w in mix)


def parse_cea(text):
    """Per column of CEA's output: P (atm), T, M, MW, GAMMAs; and c*, Isp, Ae/At."""
    out = {}
    for line in text.splitlines():
        for key, tag in (("p_atm", " P, ATM"), ("t", " T, K"), ("m", " M, (1/n)"),
                         ("mw", " MW, MOL WT"), ("gamma", " GAMMAs"),
                         ("cstar", " CSTAR, FT/SEC"), ("isp", " Isp, LB-SEC/LB"),
                         ("aeat", " Ae/At"), ("h", " H, CAL/G")):
            if line.startswith(tag) and key not in out:
                out[key] = [float(v) for v in line[len(tag):].split()]
    return out


def run_cea_rocket(case, frozen, pe=None):
    from rocketcea.cea_obj import CEA_Obj, add_new_propellant
    name = "KALPCASE%d" % id(case)
    add_new_propellant(name, cea_reactant_cards(case["mix"]))
    obj = CEA_Obj(propName=name)
    kind, value = case["exit"] if pe is None else ("pe", pe)
    kw = dict(Pc=case["pc"], pc_units="psia", output="calories", short_output=1,
              show_transport=0, frozen=1 if frozen else 0, frozenAtThroat=0)
    if kind == "pe":
        text = obj.get_full_cea_output(PcOvPe=case["pc"] / value, eps=None, **kw)
    else:
        text = obj.get_full_cea_output(eps=value, **kw)
    return parse_cea(text)


def run_cea_tp(case):
    lines = ["prob case=KALP tp p,psia=%f," % case["pc"],
             " t,k=" + ",".join("%.2f" % t for t in case["temperatures"]),
             "output calories short", "end"]
    return parse_cea(run_cea_lines(case, lines))


def run_cea_det(case):
    """CEA's det problem: the burned gas T and M, P/P1 and the velocity (m/s)."""
    p1, t1 = case["detonation"]
    text = run_cea_lines(case, ["prob case=KALP det p,psia=%f, t,k=%.2f" % (p1, t1),
                                "output short", "end"])
    out = {}
    for key, tag in (("t", " T, K"), ("m", " M, (1/n)"), ("p_ratio", " P/P1"),
                     ("ud", " DET VEL,M/SEC")):
        for line in text.splitlines():
            if line.startswith(tag):
                out[key] = float(line[len(tag):].split()[0])
                break
    return out


def run_cea_lines(case, problem):
    """Runs CEA on the case's reactants and the given problem lines; its output."""
    import rocketcea.cea_obj as co
    lines = ["reac"] + cea_reactant_cards(case["mix"]).splitlines() + problem
    n = 1
    for ln in lines:
        co.set_py_cea_line(n, ln)
        n += 1
    for _ in range(40):
        co.set_py_cea_line(n, "    ")
        n += 1
    here = os.path.dirname(co.__file__)
    co.py_cea.py_cea(here + os.sep + " ", "f.inp ", True, 1)
    co._last_called = None  # the next rocket run reads its data again
    with open(os.path.join(here, "f.out")) as f:
        return f.read()


# ------------------------------------------------------------------ compare

def rel(a, b):
    return 100.0 * (a - b) / b if b else float("nan")


def compare(kalp, name, case):
    report = run_kalp(kalp, name)
    cols, cstar = parse_report(report)
    rows = []  # (quantity, kalp, cea)

    def add(q, k, c):
        rows.append((q, k, c))

    if "detonation" in case:
        det, cea = parse_detonation(report), run_cea_det(case)
        p1 = case["detonation"][0]
        add("CJ velocity (m/s)", det["ud"], cea["ud"])
        add("CJ P/P1", det["p"] / p1, cea["p_ratio"])
        add("CJ T (K)", det["t"], cea["t"])
        add("CJ MW", det["mw"], cea["m"])
        return rows

    if "temperatures" in case:
        cea = run_cea_tp(case)
        for i, t in enumerate(case["temperatures"]):
            col = cols[i]
            add("T=%g K  MW" % t, col["mw_all"], cea.get("mw", cea["m"])[i])
            add("T=%g K  M (100/ngas)" % t, 100.0 / col["ngas"], cea["m"][i])
            add("T=%g K  H (kcal/100 g)" % t, col["h"], cea["h"][i] / 10.0)
        return rows

    eq = run_cea_rocket(case, frozen=False)
    ch, th = cols[0], cols[1]
    add("chamber T (K)", ch["t"], eq["t"][0])
    # MW counts every product, condensed ones too; M is the mass per gas mole.
    add("chamber MW", ch["mw_all"], eq.get("mw", eq["m"])[0])
    add("chamber M (100/ngas)", 100.0 / ch["ngas"], eq["m"][0])
    fr = run_cea_rocket(case, frozen=True)
    # KALP's gamma is Cp/Cv of the composition held fixed: CEA's frozen GAMMAs.
    add("chamber gamma (frozen)", ch["gamma"], fr["gamma"][0])
    add("c* (ft/s)", cstar[0] if cstar else float("nan"), eq["cstar"][0])
    add("throat P (psia)", th["p"], eq["p_atm"][1] * 14.696)
    add("throat T (K)", th["t"], eq["t"][1])
    add("throat Isp (s)", th["isp"], eq["isp"][0])
    exits = [c for c in cols[2:] if c["label"] == "EXH(SHF)"]
    kind, value = case["exit"]
    tag = "Pe=%g psia" % value if kind == "pe" else "eps=%g" % value
    if exits:
        ex = exits[0]
        add("exit %s T (K)" % tag, ex["t"], eq["t"][2])
        if kind == "eps":
            add("exit %s P (psia)" % tag, ex["p"], eq["p_atm"][2] * 14.696)
        add("exit %s Isp (s)" % tag, ex["isp"], eq["isp"][1])
    frz = [c for c in cols if c["label"] == "EXH(FRZ)"]
    if case.get("frozen") and frz:
        # KALP's frozen point lies at the pressure of the equilibrium exit point.
        pe = frz[-1]["p"]
        fr = run_cea_rocket(case, frozen=True, pe=pe)
        add("frozen Pe=%.4g psia T (K)" % pe, frz[-1]["t"], fr["t"][-1])
        add("frozen Pe=%.4g psia Isp (s)" % pe, frz[-1]["isp"], fr["isp"][-1])
        # The frozen point carries the chamber composition and its molecular weight.
        add("frozen Pe=%.4g psia M (100/ngas)" % pe, 100.0 / frz[-1]["ngas"], fr["m"][-1])
        add("frozen Pe=%.4g psia gamma" % pe, frz[-1]["gamma"], fr["gamma"][-1])
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--kalp", default=os.path.join(ROOT, "build", "release", "kalp"))
    ap.add_argument("--json", help="also write the figures to this file")
    ap.add_argument("--markdown", action="store_true",
                    help="print the table as the README's markdown table")
    ap.add_argument("names", nargs="*", help="examples to run (default: all)")
    args = ap.parse_args()
    args.kalp = os.path.abspath(args.kalp)
    names = args.names or list(EXAMPLES)
    table = {}
    if args.markdown:
        print("| example | quantity | KALP | CEA | diff % |")
        print("|---|---|---:|---:|---:|")
    else:
        print("%-20s %-30s %12s %12s %8s" % ("example", "quantity", "KALP", "CEA", "diff %"))
    for name in names:
        rows = compare(args.kalp, name, EXAMPLES[name])
        table[name] = rows
        for i, (q, k, c) in enumerate(rows):
            if args.markdown:
                print("| %s | %s | %.3f | %.3f | %+.3f |" % (name if i == 0 else "", q, k, c,
                                                            rel(k, c)))
            else:
                print("%-20s %-30s %12.3f %12.3f %+8.3f" % (name, q, k, c, rel(k, c)))
        if not args.markdown:
            print()
    if args.json:
        with open(args.json, "w") as f:
            json.dump(table, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())
