#!/usr/bin/env python3
"""tools/sweep: a small grid run as many runs gives, row for row, the figures
of each formulation run alone at each pressure; batches of several
formulations and pressures a run split the grid at their limits and number
the rows by the grid; progress, a failed run and a faulty grid are named."""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SWEEP = os.path.join(ROOT, "tools", "sweep")
KALP, KALP_TAPE = os.environ["KALP"], os.environ["KALP_TAPE"]

FORMULATIONS = ["2.,1.", "2.6,1.", "3.2,1."]
PRESSURES = ["300.", "1000.", "2000."]
LIB = ["O2(L)", "-3.102,1.141", "O ,2.,", "RP-1", "-5.908,0.807", "C ,1.,H ,1.95,"]
TAB = [("ISP", 2, 3), ("TC", 3, 1), ("CSTAR", 20, 3), ("H2O", 0, 1)]
CASE = ["EXP", "14.696", "0", "FRZ", "NOV"]


def grid_text(formulations=FORMULATIONS, pressures=PRESSURES, case=CASE):
    lines = ["# LOX/RP-1", "INGREDIENTS LOX RP-1", "BASIS WTS"]
    lines += ["FORMULATION " + f for f in formulations]
    lines += ["PRESSURE " + p for p in pressures]
    lines += ["TAB %s %d %d" % t for t in TAB]
    lines += ["CASE " + c for c in case]
    return "\n".join(lines) + "\n"


def alone(formulation, pressure):
    """One formulation at one pressure, run by hand: its kalp-tape row."""
    with tempfile.TemporaryDirectory() as d:
        answers = ["1", "LIB", ""] + LIB + ["*", "WTS", formulation, "0", "CHP", pressure, "0"]
        answers += CASE + ["TAB", "END"]
        with open(os.path.join(d, "INPUT.DAT"), "w") as f:
            f.write("\n".join(answers) + "\n")
        with open(os.path.join(d, "FOR002.DAT"), "w") as f:
            f.write("".join("   %-8s  %4d%8d\n" % t for t in TAB) + "XEQ\n")
        shutil.copy(os.path.join(ROOT, "data", "PYRCAL.DAT"), d)
        subprocess.run([KALP], cwd=d, stdout=subprocess.DEVNULL, check=True)
        out = subprocess.run([KALP_TAPE], cwd=d, capture_output=True, text=True, check=True)
        rows = list(csv.reader(io.StringIO(out.stdout)))
        assert len(rows) == 2, rows
        return rows[0], rows[1]


class Sweep(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.grid = os.path.join(self.tmp.name, "grid.txt")
        with open(self.grid, "w") as f:
            f.write(grid_text())

    def tearDown(self):
        self.tmp.cleanup()

    def sweep(self, *args, grid=None):
        return subprocess.run([sys.executable, SWEEP, grid or self.grid] + list(args),
                              capture_output=True, text=True,
                              env=dict(os.environ, KALP=KALP, KALP_TAPE=KALP_TAPE))

    def rows(self, r):
        self.assertEqual(r.returncode, 0, r.stderr)
        return list(csv.reader(io.StringIO(r.stdout)))

    def test_the_figures_of_each_formulation_run_alone(self):
        got = self.rows(self.sweep("--jobs", "4"))
        header = got[0]
        self.assertEqual(header[:4], ["formulation", "pressure", "chamber_pressure_psia",
                                      "temperature_k"])
        self.assertEqual(len(got), 1 + 9)
        k = 1
        for p, pressure in enumerate(PRESSURES, start=1):  # by pressure, then formulation
            for f, formulation in enumerate(FORMULATIONS, start=1):
                tape_header, row = alone(formulation, pressure)
                self.assertEqual(header[2:], tape_header[3:])
                self.assertEqual(got[k], [str(f), str(p)] + row[3:])
                k += 1

    def test_batches_split_the_grid_at_their_limits(self):
        work = os.path.join(self.tmp.name, "runs")
        one = self.rows(self.sweep())
        batched = self.rows(self.sweep("--batch", "2,2", "--work", work, "--keep"))
        # 3 formulations in runs of 2 and 3 pressures in runs of 2: four runs.
        self.assertEqual(sorted(os.listdir(work)), ["run-0001", "run-0002", "run-0003",
                                                    "run-0004"])
        with open(os.path.join(work, "run-0002", "INPUT.DAT")) as f:
            answers = f.read().splitlines()
        self.assertIn("WTS\n3.2,1.\n0\nCHP\n300.\n1000.\n0\n", "\n".join(answers) + "\n")
        self.assertEqual([r[:3] + r[6:8] for r in batched], [r[:3] + r[6:8] for r in one])
        for a, b in zip(batched[1:], one[1:]):
            # The same within the tolerances of the solver and the throat search,
            # which start from the formulation solved before (c* by up to 0.06 %).
            for x, y in zip(a[8:], b[8:]):
                self.assertAlmostEqual(float(x), float(y), delta=1e-3 * abs(float(y)) + 1e-6)
        # 41 formulations: two runs of the largest batch.
        with open(self.grid, "w") as f:
            f.write(grid_text(["%.2f,1." % (2 + 0.025 * i) for i in range(41)], ["1000."]))
        r = self.sweep("--batch", "40,10", "--work", work + "2", "--keep")
        self.assertEqual(len(self.rows(r)), 1 + 41)
        self.assertEqual(sorted(os.listdir(work + "2")), ["run-0001", "run-0002"])

    def test_progress_once_it_has_taken_a_while(self):
        r = self.sweep("--progress-after", "0", "--jobs", "1")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("sweep: 1 of 9 runs, ", r.stderr)
        self.assertIn("sweep: 9 of 9 runs, ", r.stderr)
        self.assertIn(" s left\n", r.stderr)
        self.assertEqual(self.sweep().stderr, "")  # a quick sweep says nothing

    def test_a_failed_run_is_named_and_kept(self):
        with open(self.grid, "w") as f:
            f.write(grid_text(case=["EXP", "X.5", "0", "NOV"]))
        r = self.sweep("--batch", "3,3")
        self.assertEqual(r.returncode, 1)
        self.assertIn("sweep: run 1 (formulations 1 to 3, pressures 1 to 3) failed: kalp ended "
                      "with exit status 1: KALP: UNIT 22 (INPUT.DAT)", r.stderr)
        kept = r.stderr.split("its directory: ")[1].strip()
        self.assertTrue(os.path.exists(os.path.join(kept, "FORT.3")))
        shutil.rmtree(os.path.dirname(kept))

    def test_a_faulty_grid_is_named(self):
        cases = [("PRESSURE 1000\n", "has no decimal point"),
                 ("CASE XEQ\n", "XEQ is written by the sweep itself"),
                 ("INGREDIENTS LOXX\n", "no ingredient LOXX in the library; close names: O2(L)"),
                 ("TAB ISP 2 7\n", "TAB row 0 to 20, column 1 to 6")]
        for extra, says in cases:
            with open(self.grid, "w") as f:
                f.write(grid_text() + extra)
            r = self.sweep()
            self.assertEqual(r.returncode, 1, extra)
            self.assertIn(says, r.stderr)
            self.assertEqual(r.stdout, "")


if __name__ == "__main__":
    unittest.main()
