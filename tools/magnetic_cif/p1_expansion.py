#!/usr/bin/python3
"""Expected sites of the P1 magnetic CIF files of the export tests, expanded with numpy.

A propagation-vector phase gives the moment of the image of an atom under operator s
(rotation R_s, translation t_s, magnetic matrix M_s) moved by a lattice translation T of the
magnetic cell as

    m = M_s (Re cos 2 pi (k.T + phi_s) + Im sin 2 pi (k.T + phi_s))

at the position (R_s x + t_s + T) / n, taken modulo 1, where n holds, per axis, the smallest
integer that makes n k integral. T runs over the whole translations of the magnetic cell and
the centring translations of the lattice added to each. Two images that fall on one site of
the magnetic cell are one site.

Writes refinement/export/tests/data/p1_expansion_numpy.txt: per case its name and one line
per site, x y z mx my mz. Run from the top of the source tree:
    /usr/bin/python3 tools/magnetic_cif/p1_expansion.py
"""
import itertools
import os
from fractions import Fraction

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "refinement", "export", "tests", "data", "p1_expansion_numpy.txt")

CENTRING = {
    "P": [],
    "F": [(0.5, 0.5, 0.0), (0.5, 0.0, 0.5), (0.0, 0.5, 0.5)],
}


def parse_op(text):
    """Rotation matrix and translation of an operator text such as -x,y+1/2,-z."""
    rot = np.zeros((3, 3))
    tr = np.zeros(3)
    for i, part in enumerate(text.split(",")):
        term, sign = "", 1.0
        for ch in part + "+":
            if ch in "+-":
                if term:
                    if term in "xyz":
                        rot[i, "xyz".index(term)] += sign
                    else:
                        tr[i] += sign * float(Fraction(term))
                term, sign = "", (1.0 if ch == "+" else -1.0)
            else:
                term += ch
    return rot, tr


def multiplier(k):
    n = np.ones(3, dtype=int)
    for c in range(3):
        for i in range(1, 9):
            if abs(i * k[c] - round(i * k[c])) < 1e-5:
                n[c] = i
                break
    return n


def expand(lattice, ops, moments, k, atoms):
    k = np.array(k, float)
    n = multiplier(k)
    translations = []
    for t in itertools.product(range(n[0]), range(n[1]), range(n[2])):
        translations.append(np.array(t, float))
        for c in CENTRING[lattice]:
            translations.append(np.array(t, float) + np.array(c))
    sites = []
    for x, re in atoms:
        x = np.array(x, float)
        re = np.array(re, float)
        for op, mop in zip(ops, moments):
            rot, tr = parse_op(op)
            mrot, _ = parse_op(mop)
            for T in translations:
                pos = np.mod((rot @ x + tr + T) / n, 1.0)
                pos[np.abs(pos - 1.0) < 1e-5] = 0.0
                mom = mrot @ re * np.cos(2.0 * np.pi * (k @ T))
                if any(np.abs(pos - s[:3]).sum() <= 1e-3 for s in sites):
                    continue
                sites.append(np.concatenate([pos, mom]))
    return sites


CASES = [
    ("mno", "F", ["x,y,z"], ["x,y,z"], (0.5, 0.5, 0.5), [((0.0, 0.0, 0.0), (3.3, -3.3, 0.0))]),
    ("p21", "P", ["x,y,z", "-x,y+1/2,-z"], ["x,y,z", "-x,y,-z"], (0.5, 0.0, 0.5),
     [((0.1, 0.2, 0.3), (1.0, 2.0, 0.5)), ((0.5, 0.0, 0.0), (0.0, 0.0, 0.0))]),
]


def main():
    with open(OUT, "w") as f:
        f.write("# Sites of the P1 magnetic CIF files by numpy (tools/magnetic_cif/p1_expansion.py)\n")
        for name, lattice, ops, moments, k, atoms in CASES:
            f.write("case %s\n" % name)
            for s in expand(lattice, ops, moments, k, atoms):
                f.write("%.6f %.6f %.6f %.6f %.6f %.6f\n" % tuple(s + 0.0))
    print("wrote", OUT)


if __name__ == "__main__":
    main()
