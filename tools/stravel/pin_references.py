#!/usr/bin/python3
"""Reference values of the layer-diffraction engine's tests, from Debian's numpy,
pymatgen and cctbx. Prints C++ initialisers; the values are pinned in
programs/stravel/engine/tests/data/references.inc.

Usage: /usr/bin/python3 pin_references.py > ../../programs/stravel/engine/tests/data/references.inc

- fcc (a = 3.615) and hcp (a = 2.5, c = 4.0) copper-like crystals of one atom per layer:
  the 2theta of their peaks below 100 degrees for lambda = 1.5406 (pymatgen's
  XRDCalculator) and the relative integrated intensities m |F|^2 Lp with the
  International Tables four-Gaussian form factor of Cu, B = 0 (cctbx structure factors);
- the stationary vector of a three-state chain (numpy eigenvector of eigenvalue 1);
- the nodes and weights of the 16-point Gauss-Legendre rule (numpy leggauss);
- a numpy convolution of a spike spectrum with the sampled unit-area Gaussian kernel.
"""
import math

import numpy as np
from pymatgen.analysis.diffraction.xrd import XRDCalculator
from pymatgen.core import Lattice, Structure
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

LAMBDA = 1.5406


def peaks(structure, cs, sites):
    calc = XRDCalculator(wavelength=LAMBDA)
    pattern = calc.get_pattern(structure, two_theta_range=(10, 100))
    xs = crystal.symmetry(unit_cell=cs, space_group_symbol="P1")
    scatterers = flex.xray_scatterer()
    for s in sites:
        scatterers.append(xray.scatterer(label="Cu", site=s, u=0.0))
    xrs = xray.structure(crystal_symmetry=xs, scatterers=scatterers)
    xrs.scattering_type_registry(table="it1992")
    out = []
    for tt, hkls in zip(pattern.x, pattern.hkls):
        theta = math.radians(tt / 2)
        lp = (1 + math.cos(2 * theta) ** 2) / (math.sin(theta) ** 2 * math.cos(theta))
        d = LAMBDA / (2 * math.sin(theta))
        ms = miller.build_set(xs, anomalous_flag=True, d_min=d * 0.999)
        idx = [h for h in ms.indices() if abs(xs.unit_cell().d(h) - d) < 1e-4]
        sel = miller.set(xs, flex.miller_index(idx), anomalous_flag=True)
        f = sel.structure_factors_from_scatterers(xrs, algorithm="direct").f_calc().data()
        total = sum(abs(v) ** 2 for v in f) * lp
        out.append((tt, total))
    top = max(v for _, v in out)
    return [(tt, v / top) for tt, v in out]


def emit(name, rows):
    print(f"constexpr double {name}[][2] = {{")
    for tt, v in rows:
        print(f"    {{{tt:.6f}, {v:.6f}}},")
    print("};")


fcc = Structure(Lattice.cubic(3.615), ["Cu"] * 4, [[0, 0, 0], [0.5, 0.5, 0], [0.5, 0, 0.5], [0, 0.5, 0.5]])
emit("Fcc_Peaks", peaks(fcc, (3.615, 3.615, 3.615, 90, 90, 90),
                        [(0, 0, 0), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5)]))
hcp = Structure(Lattice.hexagonal(2.5, 4.0), ["Cu"] * 2, [[0, 0, 0], [1 / 3, 2 / 3, 0.5]])
emit("Hcp_Peaks", peaks(hcp, (2.5, 2.5, 4.0, 90, 90, 120), [(0, 0, 0), (1 / 3, 2 / 3, 0.5)]))

# alpha(j, i): probability that j follows i; columns sum to 1.
alpha = np.array([[0.5, 0.2, 0.3], [0.3, 0.6, 0.3], [0.2, 0.2, 0.4]])
w, v = np.linalg.eig(alpha)
g = np.real(v[:, np.argmin(abs(w - 1))])
g = g / g.sum()
print("constexpr double Chain_Alpha[3][3] = {")
for row in alpha:
    print("    {" + ", ".join(f"{x:.17g}" for x in row) + "},")
print("};")
print("constexpr double Chain_Stationary[3] = {" + ", ".join(f"{x:.17g}" for x in g) + "};")

x, wt = np.polynomial.legendre.leggauss(16)
print("constexpr double Legendre_Nodes[16] = {" + ", ".join(f"{t:.17g}" for t in x) + "};")
print("constexpr double Legendre_Weights[16] = {" + ", ".join(f"{t:.17g}" for t in wt) + "};")

# Gaussian kernel of fwhm 0.3 degrees on a 0.02 degree grid; spikes at points 50, 80, 83.
s, fwhm = 0.02, 0.3
sigma = fwhm / (2 * math.sqrt(2 * math.log(2)))
k = np.arange(-round(40 * sigma / s), round(40 * sigma / s) + 1)
kernel = s / (math.sqrt(2 * math.pi) * sigma) * np.exp(-0.5 * (k * s / sigma) ** 2)
signal = np.zeros(120)
signal[49], signal[79], signal[82] = 1.0, 2.0, 0.5
half = len(k) // 2
conv = np.convolve(signal, kernel)[half:half + len(signal)]
print("constexpr double Gauss_Convolution[120] = {" + ", ".join(f"{t:.17g}" for t in conv) + "};")
