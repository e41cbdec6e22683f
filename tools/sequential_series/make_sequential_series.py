#!/usr/bin/python3
"""Writes a series of three PbSO4 patterns whose cell drifts, for the tests of the sequential mode.

Usage (from the repository root):
  /usr/bin/python3 tools/sequential_series/make_sequential_series.py

The patterns are made by the independent calculation of tools/examples/make_examples.py
(cctbx structure factors, the program's constant-wavelength pseudo-Voigt conventions,
Poisson counts): the anglesite example on 10 to 70 degrees 2theta, with its cell lengths
scaled by 1, 1.0005 and 1.0010 (as on heating), everything else unchanged. It writes, in
refinement/main/tests/data/sequential/:
  series.pcr        the control file, holding the true model of the first pattern, with the
                    sequential summary file asked for afresh (Rpa = -5)
  series_1.dat .. series_3.dat   the three patterns in the free format
  series_cells.txt  the true cell of each pattern
"""

import copy
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples"))
import make_examples as mx  # noqa: E402

OUT = os.path.join(mx.ROOT, "refinement", "main", "tests", "data", "sequential")
SCALES = [1.0, 1.0005, 1.0010]


def series_example():
    ex = mx.pbso4_xray()
    ex["range"] = [10.0, 0.05, 70.0]
    ex["data_layout"] = "free"
    ex["title"] = "PbSO4 (anglesite), Cu Ka1/Ka2 X-rays, simulated series with a drifting cell"
    return ex


def main():
    os.makedirs(OUT, exist_ok=True)
    base = series_example()
    tmin, step, tmax = base["range"]
    n = int(round((tmax - tmin) / step)) + 1
    x = tmin + step * np.arange(n)
    cells = []
    for k, f in enumerate(SCALES):
        ex = copy.deepcopy(base)
        ph = ex["phases"][0]
        ph["cell"] = [c * f if i < 3 else c for i, c in enumerate(ph["cell"])]
        cells.append(ph["cell"])
        xs, atoms = mx.build_structure(ph, ex["radiation"])
        refl = mx.reflections(xs, ex["radiation"], max(ex["wavelengths"]), mx.LAST_TWO_THETA)
        bkg, bragg = mx.calculate(ex, [refl], x)
        counts = np.random.default_rng(ex["seed"] + k).poisson(bkg + bragg).astype(float)
        mx.write_data(os.path.join(OUT, f"series_{k + 1}.dat"), ex, x, counts)
        if k == 0:
            text, _ = mx.control_file(ex, mx.true_model(ex, [atoms]), lambda i: [atoms][i])
            lines = text.split("\n")
            at = lines.index("!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana") + 1
            fields = [int(v) for v in lines[at].split()]
            fields[11] = -3  # Rpa: the sequential summary file, started afresh
            lines[at] = "".join(f"{v:4d}" for v in fields)
            with open(os.path.join(OUT, "series.pcr"), "w") as f:
                f.write("\n".join(lines))
    with open(os.path.join(OUT, "series_cells.txt"), "w") as f:
        f.write("# true a, b, c of series_1.dat, series_2.dat, series_3.dat\n")
        for c in cells:
            f.write(" ".join(f"{v:.6f}" for v in c[:3]) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
