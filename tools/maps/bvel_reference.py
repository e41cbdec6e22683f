#!/usr/bin/env python3
"""Reference energies of a lithium test ion in LiFePO4 (olivine, P n m a).

A direct numpy sum over every framework image (O, Fe, P expanded with the cctbx
operators) within the cutoff: Morse terms D0 [(exp(alpha (Rmin - d)) - 1)^2 - 1]
with the oxide ions and screened Coulomb terms 14.399645 K [erfc(d/rho)/d -
erfc(Rcut/rho)/Rcut] with the like ions, K = q_Li q_n / sqrt(n_Li n_n), rho = 0.74
(r_Li + r_n). The parameters are those of the library's tables (LI+1-O-2 Morse
parameters, principal quantum numbers, ionic radii), written into the fixture so
that the test checks them too.

Writes library/bondvalence/tests/data/bvel_lifepo4.txt. Run from the project root:
    /usr/bin/python3 tools/maps/bvel_reference.py
"""
import math
import os

import numpy as np
from cctbx import sgtbx, uctbx
from scipy.special import erfc

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "library", "bondvalence", "tests", "data", "bvel_lifepo4.txt")

CELL = (10.332, 6.010, 4.692, 90.0, 90.0, 90.0)
GROUP = "P n m a"
ATOMS = [  # label, element, charge, x, y, z
    ("Li", "Li", 1, 0.0, 0.0, 0.0),
    ("Fe", "Fe", 2, 0.28222, 0.25, 0.97472),
    ("P", "P", 5, 0.09486, 0.25, 0.41820),
    ("O1", "O", -2, 0.09678, 0.25, 0.74279),
    ("O2", "O", -2, 0.45710, 0.25, 0.20602),
    ("O3", "O", -2, 0.16558, 0.04646, 0.28478),
]
RCUT = 6.0
GRID = (16, 10, 8)
MORSE = {"O": (0.98816, 1.94001, 1.937984)}  # LI+1-O-2: D0, Rmin, alpha
PQN = {"Li": 1, "Fe": 4, "P": 3}
RADIUS = {"Li": 1.31, "Fe": 1.26, "P": 1.1, "O": 1.33}  # the soft radii of the ion table
COULOMB = 14.399645
POINTS = [(0, 0, 0), (8, 5, 4), (3, 2, 1), (5, 7, 2), (11, 1, 6), (2, 8, 5), (14, 4, 3), (7, 3, 7)]


def framework():
    sg = sgtbx.space_group_info(GROUP).group()
    out = []
    for lab, el, q, x, y, z in ATOMS:
        if el == "Li":
            continue
        seen = []
        for op in sg.all_ops():
            p = np.mod(np.array(op * (x, y, z)), 1.0)
            if not any(np.allclose(np.mod(p - s + 0.5, 1.0) - 0.5, 0, atol=1e-4) for s in seen):
                seen.append(p)
        out += [(el, q, p) for p in seen]
    return out


def energy(point, atoms, orth):
    em = ec = 0.0
    count = 0
    shifts = np.array([(a, b, c) for a in range(-3, 4) for b in range(-3, 4) for c in range(-3, 4)], float)
    for el, q, p in atoms:
        d = np.linalg.norm((p + shifts - point) @ orth.T, axis=1)
        d = np.maximum(d[d <= RCUT], 1e-4)
        count += d.size
        if q < 0:
            d0, rmin, alpha = MORSE[el]
            em += np.sum(d0 * ((np.exp(alpha * (rmin - d)) - 1.0) ** 2 - 1.0))
        else:
            rho = 0.74 * (RADIUS["Li"] + RADIUS[el])
            k = 1.0 * q / math.sqrt(PQN["Li"] * PQN[el])
            ec += np.sum(k * (erfc(d / rho) / d - erfc(RCUT / rho) / RCUT))
    return em + COULOMB * ec, count


def main():
    uc = uctbx.unit_cell(CELL)
    orth = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    atoms = framework()
    assert len(atoms) == 24, len(atoms)
    with open(OUT, "w") as f:
        f.write("# LiFePO4: CELL, GROUP, ATOM label element charge x y z, CUTOFF, GRID,\n")
        f.write("# RADIUS species r, PQN species n, MORSE LI+1-O-2 D0 Rmin alpha, then\n")
        f.write("# POINT i j k (from 0) energy (eV) and number of images within the cutoff\n")
        f.write("CELL %g %g %g %g %g %g\nGROUP %s\n" % (CELL + (GROUP,)))
        for a in ATOMS:
            f.write("ATOM %s %s %d %.5f %.5f %.5f\n" % a)
        f.write("CUTOFF %g\nGRID %d %d %d\n" % ((RCUT,) + GRID))
        for sp, el in (("LI+1", "Li"), ("FE+2", "Fe"), ("P+5", "P"), ("O-2", "O")):
            f.write("RADIUS %s %g\n" % (sp, RADIUS[el]))
        for sp, el in (("LI+1", "Li"), ("FE+2", "Fe"), ("P+5", "P")):
            f.write("PQN %s %d\n" % (sp, PQN[el]))
        f.write("MORSE %g %g %g\n" % MORSE["O"])
        for ijk in POINTS:
            e, n = energy(np.array(ijk, float) / np.array(GRID), atoms, orth)
            f.write("POINT %d %d %d %.9g %d\n" % (ijk + (e, n)))
    print("wrote", os.path.normpath(OUT))


if __name__ == "__main__":
    main()
