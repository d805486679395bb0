#!/usr/bin/env python3
"""The ingredient library and tools/kalp-lib: every entry taken from NASA's
thermo.inp agrees with the record as the project's converter reads it (the
reactants of the CEA comparisons among them), every entry taken from a
rocketcea card with the card, every ideal-gas density with its computation;
the examples' LIB blocks are what kalp-lib prints; the LIB lines, the whole
block and the message for an unknown name."""
import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "kalp-lib")
THERMO_INP = os.environ.get("NASA_THERMO_INP",
                            "/usr/lib/python3/dist-packages/rocketcea/thermo.inp")
KCAL = 4184.0  # J


def module(name, path):
    loader = importlib.machinery.SourceFileLoader(name, path)
    spec = importlib.util.spec_from_loader(name, loader)
    m = importlib.util.module_from_spec(spec)
    loader.exec_module(m)
    return m


lib = module("kalp_lib", TOOL)
ENTRIES = lib.load()


def nasa_records():
    """nasa_hf's lines: name -> (formula, molwt, T, kcal/mol); the first record of a name."""
    out = subprocess.run([os.environ["NASA_HF"], THERMO_INP], capture_output=True, text=True,
                         check=True).stdout
    records = {}
    for line in out.splitlines():
        name, _, _, formula, molwt, t, _, kcal = line.split("\t")
        f = formula.split()
        records.setdefault(name, ({s: float(a) for s, a in zip(f[0::2], f[1::2])},
                                  float(molwt), float(t), float(kcal)))
    return records


def rocketcea_cards():
    """Every reactant of rocketcea's propellant cards: (card, reactant) -> its items."""
    import rocketcea.input_cards as ic
    out = {}
    for cards in (ic.oxCards, ic.fuelCards, ic.propCards):
        for card, lines in cards.items():
            text = " ".join(lines)
            text = re.sub(r"\s*=\s*", "=", text)
            current = None
            tokens = text.split()
            i = 0
            while i < len(tokens):
                t = tokens[i]
                if t in ("oxid", "fuel", "name") or t.startswith(("oxid=", "fuel=", "name=")):
                    name = t.split("=", 1)[1] if "=" in t else tokens[i + 1]
                    i += 1 if "=" in t else 2
                    current = {"formula": {}}
                    out[(card, name)] = current
                    out.setdefault((card, None), current)  # the card's first reactant
                    while i + 1 < len(tokens) and re.fullmatch(r"[A-Za-z]{1,2}", tokens[i]) \
                            and re.fullmatch(r"[-+.0-9]+", tokens[i + 1]):
                        current["formula"][tokens[i].upper()] = float(tokens[i + 1])
                        i += 2
                    continue
                if current is not None and "=" in t:
                    key, value = t.split("=", 1)
                    key = "rho" if key.startswith("rho") else key
                    try:
                        current[key] = float(value)
                    except ValueError:
                        pass
                i += 1
    return out


def card_of(source):
    """(card, reactant) of 'rocketcea 1.1.18 card NAME [reactant R]', or None."""
    m = re.fullmatch(r"rocketcea 1\.1\.18 card (\S+)(?: reactant (\S+))?", source)
    return (m.group(1), m.group(2)) if m else None


def atomic_weights():
    with open(os.path.join(ROOT, "data", "PYRCAL.DAT")) as f:
        n = int(f.readline())
        return {l.split()[0]: float(l.split()[1]) for l in (f.readline() for _ in range(n))}


class Library(unittest.TestCase):
    def test_nasa_entries_agree_with_their_records(self):
        records = nasa_records()
        checked = 0
        for e in ENTRIES:
            m = re.fullmatch(r"thermo\.inp (\S+)", e.hf_from)
            blend = re.fullmatch(r"thermo\.inp blend (\S+) g (\S+) \+ (\S+) g (\S+)", e.hf_from)
            with self.subTest(e.name):
                if m:
                    formula, _, t, kcal = records[m.group(1)]
                    self.assertAlmostEqual(e.hf_value, kcal, delta=0.0005 + 1e-9)
                    self.assertEqual(dict(e.formula_value()), formula)
                    self.assertAlmostEqual(e.hf_temperature, t, delta=0.005)
                    checked += 1
                elif blend:
                    # 100 g of the two: gram-atoms and kcal per 100 g.
                    want_f, want_h = {}, 0.0
                    for grams, name in ((blend.group(1), blend.group(2)),
                                        (blend.group(3), blend.group(4))):
                        formula, molwt, _, kcal = records[name]
                        moles = float(grams) / molwt
                        want_h += moles * kcal
                        for s, a in formula.items():
                            want_f[s] = want_f.get(s, 0.0) + moles * a
                    self.assertAlmostEqual(float(grams) + float(blend.group(1)), 100.0)
                    self.assertAlmostEqual(e.hf_value, want_h, delta=0.0005 + 1e-9)
                    got = dict(e.formula_value())
                    self.assertEqual(set(got), set(want_f))
                    for s in got:
                        self.assertAlmostEqual(got[s], want_f[s], delta=0.000005 + 1e-9)
                    checked += 1
        self.assertGreaterEqual(checked, 40)

    def test_the_reactants_of_the_cea_comparisons_are_nasa_records(self):
        # The examples' reactants that tools/cea_compare.py gives CEA: all but
        # HTPB (no thermo.inp record) from thermo.inp, and agreeing with it
        # (the test above).
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        import cea_compare
        names = set(cea_compare.LIBRARY_NAMES.values())
        self.assertIn("RP-1", names)
        for e in lib.find(ENTRIES, sorted(names)):
            with self.subTest(e.name):
                if e.name == "HTPB":
                    self.assertEqual(e.hf_from, "rocketcea 1.1.18 card HTPB")
                else:
                    self.assertRegex(e.hf_from, r"^thermo\.inp \S+$")

    def test_rocketcea_entries_agree_with_their_cards(self):
        cards = rocketcea_cards()
        checked = 0
        for e in ENTRIES:
            with self.subTest(e.name):
                hf_card = card_of(e.hf_from)
                if hf_card:
                    card = cards[hf_card]
                    self.assertAlmostEqual(e.hf_value, card["h,cal"] / 1000.0, delta=1e-9)
                    if card["formula"]:
                        self.assertEqual(dict(e.formula_value()), card["formula"])
                    checked += 1
                density_card = card_of(e.density_from)
                if density_card:
                    self.assertEqual(float(e.density), cards[density_card]["rho"])
                    checked += 1
        self.assertGreaterEqual(checked, 10)

    def test_ideal_gas_densities(self):
        aw = atomic_weights()
        gases = [e for e in ENTRIES if e.density_from == "ideal gas at 298.15 K and 1 atm"]
        self.assertGreaterEqual(len(gases), 4)
        for e in gases:
            molwt = sum(aw[s] * a for s, a in e.formula_value())
            want = molwt / (82.05746 * 298.15)  # g/cc at 1 atm
            self.assertAlmostEqual(float(e.density) / want, 1.0, delta=1e-3, msg=e.name)

    def test_every_entry_names_its_sources_and_fits_lib(self):
        aw = atomic_weights()
        self.assertGreaterEqual(len(ENTRIES), 60)
        for e in ENTRIES:
            self.assertTrue(e.hf_from and e.density_from, e.name)
            for s, _ in e.formula:
                self.assertIn(s, aw, "%s: %s is not in PYRCAL.DAT" % (e.name, s))

    def test_the_examples_lib_blocks_come_from_the_library(self):
        blocks = 0
        for name in sorted(os.listdir(os.path.join(ROOT, "examples"))):
            path = os.path.join(ROOT, "examples", name, "INPUT.DAT")
            if not os.path.exists(path):
                continue
            with open(path) as f:
                lines = f.read().splitlines()
            for i, l in enumerate(lines):
                if l != "LIB":
                    continue
                end = lines.index("*", i)
                block = lines[i + 2:end]
                names = block[0::3]
                with self.subTest(name):
                    r = subprocess.run([sys.executable, TOOL] + names, capture_output=True,
                                       text=True)
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(r.stdout.splitlines(), block)
                blocks += 1
        self.assertGreaterEqual(blocks, 11)


class KalpLib(unittest.TestCase):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL] + list(args), capture_output=True,
                              text=True)

    def test_lib_lines_in_the_order_given(self):
        r = self.run_tool("lox", "RP1", "h2o2-90", "AIR")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "O2(L)\n-3.102,1.141\nO ,2.,\n"
                                   "RP-1\n-5.908,0.807\nC ,1.,H ,1.95,\n"
                                   "H2O2-90\n-156.671,1.387\nH ,6.40200,O ,5.84692,\n"
                                   "AIR\n-0.030,0.001184\n"
                                   "N ,1.5617,O ,0.41959,AR,0.00937,C ,0.00032,\n")
        r = self.run_tool("--block", "AL")
        self.assertEqual(r.stdout, "LIB\n\nAL\n0.,2.70\nAL,1.,\n*\n")

    def test_an_unknown_name_lists_close_names(self):
        r = self.run_tool("LOX", "kerosine", "xyzzy")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stdout, "")
        self.assertEqual(r.stderr,
                         "kalp-lib: no ingredient kerosine in the library; close names: RP-1, "
                         "H2O2\n"
                         "kalp-lib: no ingredient xyzzy in the library; kalp-lib --list shows "
                         "every name\n")

    def test_a_faulty_library_is_named(self):
        import tempfile
        cases = [("NAME LONGNAME9\nFORMULA O 2\nHF 0. kcal/mol at 298.15 K\nHF-FROM x\n"
                  "DENSITY 1. g/cc at 298.15 K\nDENSITY-FROM y\n", "must have 1 to 8"),
                 ("NAME A\nFORMULA O 2\nHF 0. kcal/mol at 298.15 K\nHF-FROM x\n"
                  "DENSITY 1. g/cc at 298.15 K\n", "the entry has no DENSITY-FROM"),
                 ("NAME A\nFORMULA Ox 2\nHF 0. kcal/mol at 298.15 K\nHF-FROM x\n"
                  "DENSITY 1. g/cc at 298.15 K\nDENSITY-FROM y\n", "is no element symbol")]
        for text, says in cases:
            with tempfile.NamedTemporaryFile("w", suffix=".DAT") as f:
                f.write(text)
                f.flush()
                r = self.run_tool("--library", f.name, "A")
                self.assertEqual(r.returncode, 1)
                self.assertIn(says, r.stderr)


if __name__ == "__main__":
    unittest.main()
