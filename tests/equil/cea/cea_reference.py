#!/usr/bin/python3
"""Reference numbers of the solver's comparison tests, from NASA CEA.

Runs NASA CEA (the rocketcea package of Debian, `apt-get install -y
rocketcea`, with the thermo.lib built from its thermo.inp) on the decks
below and prints, per deck and state point, the temperature, the pressure,
M(1/n) (grams per mole of gas), MW (grams per mole of all products) and the
mole fractions of the products. The numbers in cea_test.cpp were copied from
this output.

    /usr/bin/python3 tests/equil/cea/cea_reference.py
"""
import os
import re

import rocketcea
from rocketcea import py_cea

HERE = os.path.dirname(rocketcea.__file__)

# Reactants with explicit formulas and enthalpies, so that the solver's tests
# can form the same gram-atoms and assigned enthalpy.
MMH = "fuel=MMH C 1 H 6 N 2 wt={w} h,kj/mol=54.2 t,k=298.15"
NTO = "oxid=NTO N 2 O 4 wt={w} h,kj/mol=-19.564 t,k=298.15"
AP = "oxid=AP N 1 H 4 CL 1 O 4 wt={w} h,kj/mol=-295.77 t,k=298.15"
AL = "fuel=AL AL 1 wt={w} h,kj/mol=0 t,k=298.15"
PB = "fuel=PB C 4 H 6 wt={w} h,kj/mol=20.9 t,k=298.15"

DECKS = {
    # Given temperature: H2/O2 at O/F 6 (by mass), 3000 K, 68 atm.
    "h2o2_tp": """problem tp t,k=3000 p,atm=68
react
  fuel=H2 wt=1 t,k=298.15
  oxid=O2 wt=6 t,k=298.15
output trace=1e-10
end""",
    # Assigned enthalpy, CHON: NTO/MMH at O/F 2, 1000 psia; with the
    # equilibrium expansion to 14.696 psia and the frozen one.
    "nto_mmh_rocket": """problem rocket equilibrium p,psia=1000 pi/p=68.0457
react
  %s
  %s
output trace=1e-10
end""" % (MMH.format(w=1), NTO.format(w=2)),
    "nto_mmh_frozen": """problem rocket frozen nfz=1 p,psia=1000 pi/p=68.0457
react
  %s
  %s
output trace=1e-10
end""" % (MMH.format(w=1), NTO.format(w=2)),
    # Assigned enthalpy with condensed alumina: AP/Al/PB 68/18/14, 1000 psia.
    "ap_al_hp": """problem hp p,psia=1000
react
  %s
  %s
  %s
output trace=1e-10
end""" % (AP.format(w=68), AL.format(w=18), PB.format(w=14)),
    # The same with ions.
    "ap_al_hp_ions": """problem hp p,psia=1000 ions
react
  %s
  %s
  %s
output trace=1e-10
end""" % (AP.format(w=68), AL.format(w=18), PB.format(w=14)),
}


# Product families at one given temperature (EquilCeaFamily in
# cea_test.cpp): reactants by formula, enthalpies irrelevant at assigned T.
def tp_deck(problem, reactants, ions=False):
    lines = ["  name=%s %s wt=%g h,kj/mol=0 t,k=298.15" % r for r in reactants]
    return "problem tp %s%s\nreact\n%s\noutput trace=1e-10\nend" % (
        problem, " ions" if ions else "", "\n".join(lines))


KNO3 = ("KNO3", "K 1 N 1 O 3")
H2O2_MIX = [("H2", "H 2", 1), ("O2", "O 2", 6)]
FAMILIES = {
    "s_lh2": tp_deck("t,k=1000 p,psia=1000", [("S", "S 1", 30), ("H2", "H 2", 70)]),
    "kno3_lf2": tp_deck("t,k=2000 p,psia=1000", [KNO3 + (50,), ("F2", "F 2", 50)]),
    "be_lf2": tp_deck("t,k=3000 p,psia=1000", [("BE", "BE 1", 30), ("F2", "F 2", 70)]),
    "b_lf2_lox": tp_deck("t,k=2500 p,psia=1000",
                         [("B", "B 1", 20), ("F2", "F 2", 40), ("O2", "O 2", 40)]),
    "mg_s": tp_deck("t,k=2000 p,psia=1000", [("MG", "MG 1", 40), ("S", "S 1", 60)]),
    "al_ch4": tp_deck("t,k=1500 p,psia=1000", [("AL", "AL 1", 50), ("CH4", "C 1 H 4", 50)]),
    "kno3_lh2": tp_deck("t,k=800 p,psia=1000", [KNO3 + (50,), ("H2", "H 2", 50)]),
    "n2o4_lf2": tp_deck("t,k=800 p,psia=1000", [("N2O4", "N 2 O 4", 50), ("F2", "F 2", 50)]),
    "ap_al_htpb_300": tp_deck("t,k=300 p,psia=1000", [("AP", "N 1 H 4 CL 1 O 4", 68),
                                                       ("AL", "AL 1", 18), ("PB", "C 4 H 6", 14)]),
    "lox_lh2_6000_ions": tp_deck("t,k=6000 p,psia=14.696", H2O2_MIX, ions=True),
    "al_n2_2650": tp_deck("t,k=2650 p,psia=1000", [("AL", "AL 1", 60), ("N2", "N 2", 40)]),
    "lox_lh2_500": tp_deck("t,k=500 p,psia=1000", H2O2_MIX),
    "lox_lh2_275": tp_deck("t,k=275 p,psia=14.696", H2O2_MIX),
}
DECKS.update(FAMILIES)


def run(deck):
    n = 1
    for line in deck.strip().split("\n"):
        py_cea.setinpline(n, line + " ")
        n += 1
    for i in range(n, n + 40):
        py_cea.setinpline(i, "    ")
    py_cea.py_cea(HERE + os.sep + " ", "f.inp ", 1, 1)
    return open(os.path.join(HERE, "f.out")).read()


def number(text):
    # CEA writes 1.2345-4 for 1.2345E-4.
    text = text.strip()
    m = re.match(r"^([-+]?\d*\.\d+)([-+]\d+)$", text)
    if m:
        return float(m.group(1) + "e" + m.group(2))
    return float(text)


def report(name, out):
    print("==", name)
    for key in ("P, BAR", "T, K", "M, (1/n)", "MW, MOL WT", "Cp, KJ/(KG)(K)", "GAMMAs",
                "H, KJ/KG", "S, KJ/(KG)(K)", "Isp, M/SEC"):
        for line in out.split("\n"):
            if line.strip().startswith(key):
                print("  %-16s %s" % (key, line.strip()[len(key):].strip()))
                break
    block = out.split("MOLE FRACTIONS")[1].split("*  THERMODYNAMIC")[0]
    block = block.split("PRODUCTS WHICH")[0]
    for line in block.split("\n"):
        parts = line.split()
        if len(parts) >= 2:
            print("  %-12s %s" % (parts[0], " ".join(parts[1:])))


if __name__ == "__main__":
    for name, deck in DECKS.items():
        report(name, run(deck))
