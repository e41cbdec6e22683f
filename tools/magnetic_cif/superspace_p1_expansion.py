#!/usr/bin/python3
"""Expected sites of the P1 magnetic CIF file of a modulated phase, expanded with numpy.

The superspace group is closed from its generators, written as (3+1)-dimensional operator
texts (x1,x2,x3,x4 with a time-inversion sign). An atom at x with the moment modulation

    M(x4) = M0 + C cos(2 pi x4) + S sin(2 pi x4)

is carried by an operator g = (R, RM, E, t, t4, theta) to the atom at R x + t, whose
modulation is M'(y) = theta det(R) R M(x4) with y = RM x + E x4 + t4. Its image moved by a
lattice translation T sits at r = R x + t + T with internal coordinate y = q . r. The sites
are taken in the supercell 2 x 1 x 4 of q = (1/2, 0, 1/4), modulo 1; images on one site of
the supercell are one site.

Writes refinement/export/tests/data/superspace_p1_numpy.txt: the case name and one line per site,
x y z mx my mz. Run from the top of the source tree:
    /usr/bin/python3 tools/magnetic_cif/superspace_p1_expansion.py
"""
import itertools
import os
from fractions import Fraction

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "refinement", "export", "tests", "data", "superspace_p1_numpy.txt")

Q = np.array([0.5, 0.0, 0.25])
SUPERCELL = (2, 1, 4)
GENERATORS = ["-x1,-x2,-x3,-x4,+1", "-x1,-x2,x3,-x1+x4+1/2,-1"]
X = np.array([0.1, 0.2, 0.3])
M0 = np.array([0.3, 0.0, 0.2])
C = np.array([0.0, 1.5, 0.4])
S = np.array([1.0, 0.0, 0.0])


def parse(text):
    """The 5 x 5 augmented matrix and time-inversion sign of an operator text."""
    parts = text.split(",")
    g = np.zeros((5, 5))
    g[4, 4] = 1.0
    for i, part in enumerate(parts[:4]):
        term, sign = "", 1.0
        for ch in part + "+":
            if ch in "+-":
                if term:
                    if term.startswith("x"):
                        g[i, int(term[1:]) - 1] += sign
                    else:
                        g[i, 4] += sign * float(Fraction(term))
                term, sign = "", (1.0 if ch == "+" else -1.0)
            else:
                term += ch
    return g, int(parts[4])


def reduce(g):
    g = g.copy()
    g[:4, 4] = np.mod(g[:4, 4], 1.0)
    g[:4, 4][np.abs(g[:4, 4] - 1.0) < 1e-9] = 0.0
    return g


def close(gens):
    group = [(np.eye(5), 1)]
    while True:
        new = []
        for a, sa in group + new:
            for b, sb in gens:
                c = (reduce(a @ b), sa * sb)
                if not any(np.allclose(c[0], d[0]) and c[1] == d[1] for d in group + new):
                    new.append(c)
        if not new:
            return group
        group += new


def moment(x4):
    return M0 + C * np.cos(2 * np.pi * x4) + S * np.sin(2 * np.pi * x4)


def main():
    group = close([parse(t) for t in GENERATORS])
    assert len(group) == 4
    sites = []
    for g, theta in group:
        R, RM, E, t, t4 = g[:3, :3], g[3, :3], g[3, 3], g[:3, 4], g[3, 4]
        # A superspace operator keeps the modulation vector: q R = RM + E q.
        assert np.allclose(Q @ R, RM + E * Q)
        P = theta * np.linalg.det(R) * R
        for T in itertools.product(*(range(n) for n in SUPERCELL)):
            r = R @ X + t + np.array(T, float)
            x4 = (Q @ r - RM @ X - t4) / E
            pos = np.mod(r / np.array(SUPERCELL, float), 1.0)
            pos[np.abs(pos - 1.0) < 1e-6] = 0.0
            if any(np.abs(pos - s[:3]).sum() <= 1e-3 for s in sites):
                continue
            sites.append(np.concatenate([pos, P @ moment(x4)]))
    with open(OUT, "w") as f:
        f.write("# Sites of the P1 magnetic CIF of a modulated phase by numpy "
                "(tools/magnetic_cif/superspace_p1_expansion.py)\ncase superspace\n")
        for s in sites:
            f.write("%.6f %.6f %.6f %.6f %.6f %.6f\n" % tuple(s + 0.0))
    print("wrote", OUT, len(sites), "sites")


if __name__ == "__main__":
    main()
