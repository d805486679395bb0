#!/usr/bin/env python3
"""tools/plot-sweep: the curves it draws from a kalp-tape CSV (one per chamber
pressure, points in order of x, the ratio of two proportions), the SVG and PNG
with their labels, and the messages for what it cannot plot."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLOT = os.path.join(ROOT, "tools", "plot-sweep")

HEADER = ("file,block,formulation,chamber_pressure_psia,temperature_k,status,status_code,"
          "O2(L),RP-1,density_g_cc,ISP,TC\n")
# Two blocks (1000 and 300 psia), the formulations out of order in x, one row
# whose throat did not converge.
ROWS = ("1,1,1,1000,,normal,0,2.6,1,1.0,300.5,3600\n"
        "1,1,2,1000,,normal,0,2,1,0.98,290.25,3350\n"
        "1,2,1,300,,normal,0,2.6,1,1.0,259.5,3500\n"
        "1,2,2,300,,throat not converged,1,2,1,0.98,257,3250\n")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", head[:8]
    return struct.unpack(">II", head[16:24])


class PlotSweep(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.csv = os.path.join(self.dir, "sweep.csv")
        with open(self.csv, "w") as f:
            f.write(HEADER + ROWS)

    def tearDown(self):
        self.tmp.cleanup()

    def plot(self, *args, env=None):
        return subprocess.run([sys.executable, PLOT, self.csv] + list(args), capture_output=True,
                              text=True, cwd=self.dir, env=env)

    def test_one_curve_per_pressure_of_the_ratio_in_order_of_x(self):
        base = os.path.join(self.dir, "isp")
        r = self.plot("--x", "O2(L)/RP-1", "--y", "ISP", "--ylabel", "specific impulse (s)",
                      "--out", base, "--script")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, base + ".svg\n" + base + ".png\n")
        self.assertIn("line 5 (file 1, block 2, formulation 2) plotted, its status: "
                      "throat not converged", r.stderr)
        with open(base + ".dat") as f:
            self.assertEqual(f.read(), "# Pc = 300 psia\n2 257\n2.6 259.5\n\n\n"
                                       "# Pc = 1000 psia\n2 290.25\n2.6 300.5\n\n\n")
        with open(base + ".svg") as f:
            svg = f.read()
        for text in ("Pc = 300 psia", "Pc = 1000 psia", "specific impulse (s)",
                     "O2(L) / RP-1 (ratio of the proportions as entered)"):
            self.assertIn(text, svg)
        self.assertEqual(png_size(base + ".png"), (880, 560))
        # The kept script draws the same plot again.
        os.remove(base + ".png")
        g = subprocess.run(["gnuplot", base + ".gp"], capture_output=True, text=True)
        self.assertEqual(g.returncode, 0, g.stderr)
        self.assertTrue(os.path.exists(base + ".png"))

    def test_a_proportion_and_the_default_names(self):
        r = self.plot("--x", "RP-1", "--y", "TC")
        self.assertEqual(r.returncode, 0, r.stderr)
        base = os.path.join(self.dir, "sweep-TC")
        self.assertEqual(r.stdout, "%s.svg\n%s.png\n" % (base, base))
        with open(base + ".svg") as f:
            svg = f.read()
        self.assertIn("RP-1 (proportion as entered)", svg)

    def test_what_it_cannot_plot(self):
        with open(self.csv, "a") as f:
            f.write("1,2,3,300,,normal,0,2,0,0.98,250,3000\n")
        r = self.plot("--x", "O2(L)/RP-1", "--y", "ISP", "--out", os.path.join(self.dir, "p"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("line 6 (file 1, block 2, formulation 3) left out: RP-1 is 0", r.stderr)
        r = self.plot("--x", "O2(L)/RP-1", "--y", "CSTAR")
        self.assertEqual(r.returncode, 1)
        self.assertIn("no y column 'CSTAR' in the CSV; its columns are: file, block", r.stderr)
        r = self.plot("--x", "LOX/RP-1", "--y", "ISP")
        self.assertEqual(r.returncode, 1)
        self.assertIn("no x ingredient column 'LOX'", r.stderr)
        env = dict(os.environ, PATH=self.dir)  # no gnuplot on the path
        r = self.plot("--x", "RP-1", "--y", "ISP", env=env)
        self.assertEqual(r.returncode, 1)
        self.assertIn("gnuplot not found: install it (Debian: sudo apt-get install gnuplot-nox)",
                      r.stderr)


if __name__ == "__main__":
    unittest.main()
