#!/usr/bin/env python3
"""The README's sweeps: their commands, after the installation and the build,
run in a scratch copy of the project with the programs just built, give the
PNG and the SVG of the LOX/RP-1 sweep, three curves with their labels, and the
CSV and plot of the larger grid of tools/sweep."""
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def readme_commands(heading="## A sweep, plotted"):
    with open(os.path.join(ROOT, "README.md")) as f:
        text = f.read()
    section = text.split(heading + "\n", 1)[1]
    block = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
    # Joined continuation lines; the installation and the build are left out.
    lines = block.replace("\\\n", " ").splitlines()
    return [l for l in lines if not l.startswith(("sudo apt-get", "cmake "))]


def scratch_project(tmp):
    """A copy of the project's examples, data and tools beside the programs just built."""
    for d in ("examples", "data", "tools"):
        shutil.copytree(os.path.join(ROOT, d), os.path.join(tmp, d))
    os.makedirs(os.path.join(tmp, "build", "release"))
    for name, env in (("kalp", "KALP"), ("kalp-tape", "KALP_TAPE")):
        os.symlink(os.environ[env], os.path.join(tmp, "build", "release", name))
    env = dict(os.environ)
    env.pop("KALP", None)
    env.pop("KALP_TAPE", None)
    return env


class ReadmeSweep(unittest.TestCase):
    def test_the_commands_give_the_plot(self):
        commands = readme_commands()
        self.assertEqual(len(commands), 3, commands)
        with tempfile.TemporaryDirectory() as tmp:
            env = scratch_project(tmp)
            r = subprocess.run(["bash", "-euo", "pipefail", "-c", "\n".join(commands)], cwd=tmp,
                               capture_output=True, text=True, env=env)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            self.assertEqual(r.stderr, "")
            base = os.path.join(tmp, "build", "lox-rp1-isp")
            with open(base + ".png", "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", head[16:24]), (880, 560))
            with open(base + ".svg") as f:
                svg = f.read()
            for text in ("Pc = 300 psia", "Pc = 1000 psia", "Pc = 3000 psia", "O/F (mass ratio)",
                         "specific impulse, sea level, optimum expansion (s)"):
                self.assertIn(text, svg)
            with open(os.path.join(tmp, "build", "lox-rp1-sweep.csv")) as f:
                self.assertEqual(len(f.read().splitlines()), 1 + 21 * 3)

    def test_the_grid_commands_give_the_csv_and_the_plot(self):
        commands = readme_commands("## Sweeps larger than one case")
        with tempfile.TemporaryDirectory() as tmp:
            env = scratch_project(tmp)
            os.makedirs(os.path.join(tmp, "build"), exist_ok=True)
            r = subprocess.run(["bash", "-euo", "pipefail", "-c", "\n".join(commands)], cwd=tmp,
                               capture_output=True, text=True, env=env)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
            with open(os.path.join(tmp, "build", "lox-rp1-grid.csv")) as f:
                rows = f.read().splitlines()
            self.assertEqual(len(rows), 1 + 41 * 11)
            self.assertTrue(rows[0].startswith("formulation,pressure,chamber_pressure_psia,"))
            self.assertTrue(os.path.exists(os.path.join(tmp, "build", "grid.png")))


if __name__ == "__main__":
    unittest.main()
