#!/usr/bin/python3
"""Reference data of the plotting program's peak and background search.

Writes, for each peak type of the search (single peaks; Cu, Mo and Co K-alpha doublets),
a synthetic pattern of pseudo-Voigt peaks on a sloping background with Poisson noise and a
shoulder, and the peaks that scipy.signal.find_peaks finds in it, each labelled with what
it is (a main or K-alpha1 peak, a K-alpha2 companion, a shoulder). For the bundled PbSO4
pattern it writes the peaks that find_peaks finds with a clear prominence. The search is
checked against these loosely: every clear peak found within a step or two, no peak in
the flat background, the background points on the known background within its noise.
Last, the powder pattern that pymatgen's XRDCalculator gives for the calcite CIF of Debian's
avogadro2 data (Cu K-alpha1) is broadened into a pattern of pseudo-Voigt peaks with noise,
and the reflections that pymatgen lists are written beside it.

Run once with /usr/bin/python3 (numpy, scipy, pymatgen); the output is pinned in
programs/zorvek/tests/data/.
"""
import os

import numpy as np
from scipy.signal import find_peaks

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "programs", "zorvek", "tests", "data")

# lambda2 / lambda1 of the doublets of peak types 2 (Cu), 3 (Mo), 4 (Co).
RATIOS = {1: None, 2: 1.54439 / 1.540599, 3: 0.71354 / 0.70926, 4: 1.79285 / 1.78892}
STEP = 0.025
X = np.round(np.arange(20.0, 80.0 + STEP / 2, STEP), 4)
FWHM = 0.125
ETA = 0.5
# (position, height): main peaks; the one at 47.0 carries a shoulder.
MAIN = [(24.0, 3000.0), (28.5, 1200.0), (33.0, 5000.0), (38.0, 800.0), (43.0, 2500.0),
        (47.0, 4000.0), (53.0, 1500.0), (58.0, 3500.0), (64.0, 900.0), (70.0, 2000.0), (76.0, 2800.0)]
SHOULDER = (47.25, 0.45)  # position, fraction of the height of the peak at 47.0


def pseudo_voigt(x, x0, h, fwhm=FWHM, eta=ETA):
    d = (x - x0) / (fwhm / 2.0)
    return h * (eta / (1.0 + d * d) + (1.0 - eta) * np.exp(-np.log(2.0) * d * d))


def background(x):
    return 400.0 - 2.5 * (x - 20.0)


def two_theta_ka2(x0, ratio):
    s = np.sin(np.radians(x0 / 2.0)) * ratio
    return 2.0 * np.degrees(np.arcsin(s))


def pattern(peak_type, rng):
    ratio = RATIOS[peak_type]
    y = background(X).copy()
    kinds = []
    for x0, h in MAIN:
        y += pseudo_voigt(X, x0, h)
        kinds.append(("main", x0))
        if ratio:
            x2 = two_theta_ka2(x0, ratio)
            y += pseudo_voigt(X, x2, 0.5 * h)
            kinds.append(("ka2", x2))
    sx, sf = SHOULDER
    y += pseudo_voigt(X, sx, sf * 4000.0)
    kinds.append(("shoulder", sx))
    if ratio:
        y += pseudo_voigt(X, two_theta_ka2(sx, ratio), 0.5 * sf * 4000.0)
    return rng.poisson(y).astype(float), kinds


def label(pos, kinds):
    best = min(kinds, key=lambda k: abs(k[1] - pos))
    return best[0] if abs(best[1] - pos) <= 2.5 * STEP else "other"


def main():
    rng = np.random.default_rng(136)
    for t in (1, 2, 3, 4):
        y, kinds = pattern(t, rng)
        bg = background(X)
        with open(os.path.join(OUT, f"peak_search_type{t}.xy"), "w") as f:
            f.write(f"! Synthetic pattern of peak type {t} (tools/zorvek/make_peak_search_reference.py)\n")
            f.write("!  2theta     counts   true_background\n")
            for xi, yi, bi in zip(X, y, bg):
                f.write(f"{xi:9.4f} {yi:10.1f} {bi:10.3f}\n")
        found, _ = find_peaks(y, prominence=10.0 * np.sqrt(bg), distance=3)
        with open(os.path.join(OUT, f"peak_search_type{t}.ref"), "w") as f:
            f.write("! scipy.signal.find_peaks(y, prominence=10*sqrt(background), distance=3): kind, 2theta\n")
            for i in found:
                f.write(f"{label(X[i], kinds):8s} {X[i]:9.4f}\n")
            f.write("! true positions: kind, 2theta\n")
            for k, p in kinds:
                f.write(f"true_{k:8s} {p:9.4f}\n")
    d = np.loadtxt(os.path.join(ROOT, "examples", "zorvek", "pbso4.dat"), skiprows=7)
    x, y = d[:, 0], d[:, 1]
    base = np.percentile(y, 20)
    found, props = find_peaks(y, prominence=20.0 * np.sqrt(base), distance=3)
    with open(os.path.join(OUT, "pbso4_peaks.ref"), "w") as f:
        f.write("! scipy.signal.find_peaks on examples/zorvek/pbso4.dat, prominence > 20*sqrt(%.1f), "
                "distance 3: 2theta, prominence\n" % base)
        for i, p in zip(found, props["prominences"]):
            f.write(f"{x[i]:9.4f} {p:10.1f}\n")


def calcite():
    from pymatgen.analysis.diffraction.xrd import XRDCalculator
    from pymatgen.core import Structure
    cif = "/usr/share/avogadro2/crystals/carbonates/CaCO3-Calcite.cif"
    xrd = XRDCalculator("CuKa1").get_pattern(Structure.from_file(cif), two_theta_range=(20, 80))
    x = np.round(np.arange(20.0, 80.0 + 0.01, 0.02), 4)
    bg = 200.0 + 0.0 * x
    y = bg.copy()
    for t, i in zip(xrd.x, xrd.y):
        y += pseudo_voigt(x, t, 50.0 * i, fwhm=0.1)
    y = np.random.default_rng(2026).poisson(y).astype(float)
    with open(os.path.join(OUT, "calcite_pymatgen.xy"), "w") as f:
        f.write("! Calcite (%s), pymatgen XRDCalculator CuKa1, pseudo-Voigt FWHM 0.1, Poisson noise\n" % cif)
        f.write("!  2theta     counts   true_background\n")
        for xi, yi, bi in zip(x, y, bg):
            f.write(f"{xi:9.4f} {yi:10.1f} {bi:10.3f}\n")
    with open(os.path.join(OUT, "calcite_pymatgen.ref"), "w") as f:
        f.write("! pymatgen XRDCalculator(CuKa1) reflections of %s: 2theta, relative intensity\n" % cif)
        for t, i in zip(xrd.x, xrd.y):
            f.write(f"{t:10.4f} {i:9.3f}\n")


if __name__ == "__main__":
    main()
    calcite()
