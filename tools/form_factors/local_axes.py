#!/usr/bin/python3
"""Local Cartesian frames from four atoms with numpy cross products.

For a monoclinic cell and four atom positions: u = A (x2 - x1), t = A (x4 - x3) with A the
matrix whose columns are the Cartesian components of a, b, c (a along x, b in the x-y
plane); w = u × t, v = w × u, normalised; column V1 = u, V2 = v, 6 - V1 - V2 = w.
Writes refinement/setup/tests/data/local_axes.txt: per case "V1 V2" and the nine entries
of the matrix row by row.
"""
import math
import sys
import numpy as np

a, b, c, beta = 5.1, 6.3, 7.2, 104.5
be = math.radians(beta)
A = np.array([[a, 0.0, c * math.cos(be)], [0.0, b, 0.0], [0.0, 0.0, c * math.sin(be)]])
X = {"Cu1": [0.1, 0.2, 0.3], "O1": [0.35, 0.12, 0.41], "O2": [0.05, 0.44, 0.28], "O3": [-0.12, 0.25, 0.09]}


def frame(v1, v2, l1, l2, l3, l4):
    u = A @ (np.array(X[l2]) - np.array(X[l1]))
    t = A @ (np.array(X[l4]) - np.array(X[l3]))
    u /= np.linalg.norm(u)
    w = np.cross(u, t)
    w /= np.linalg.norm(w)
    v = np.cross(w, u)
    m = np.zeros((3, 3))
    m[:, v1 - 1], m[:, v2 - 1], m[:, 6 - v1 - v2 - 1] = u, v, w
    return m


cases = [(1, 2, "Cu1", "O1", "Cu1", "O2"), (1, 3, "Cu1", "O1", "O2", "O3"), (3, 1, "O3", "Cu1", "O1", "O2"),
         (2, 3, "O1", "O2", "Cu1", "O3")]
out = sys.argv[1] if len(sys.argv) > 1 else "refinement/setup/tests/data/local_axes.txt"
with open(out, "w") as f:
    f.write("# Written by tools/form_factors/local_axes.py (numpy cross products).\n")
    for cs in cases:
        m = frame(*cs)
        f.write("%d %d %s %s %s %s " % cs + " ".join("%.8f" % x for x in m.flatten()) + "\n")
