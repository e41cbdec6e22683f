#!/usr/bin/python3
"""Reference values of the U-tensor eigen analysis, from numpy's eigh.

For each case (cell, six betas beta11 beta22 beta33 beta12 beta13 beta23) it writes the
principal values of U = A B A^T (A the crystal-to-Cartesian matrix, B = beta / (2 pi^2)),
sorted increasingly, Uequiv (their mean) and, for each principal value, the absolute
cosines between its axis and the cell axes a, b, c. Output: the fixture
refinement/results/tests/data/u_eigen_reference.txt.
"""
import math
import sys

import numpy as np

CASES = [
    # a, b, c, alpha, beta, gamma, b11, b22, b33, b12, b13, b23
    (5.0, 5.0, 5.0, 90, 90, 90, 0.004, 0.004, 0.004, 0.0, 0.0, 0.0),
    (4.2, 6.1, 7.9, 90, 90, 90, 0.012, 0.004, 0.003, 0.001, 0.0, 0.0005),
    (8.3, 5.6, 10.2, 90, 103.5, 90, 0.006, 0.011, 0.0035, 0.0, 0.0012, 0.0),
    (6.71, 7.43, 9.02, 81.2, 77.9, 68.4, 0.0081, 0.0067, 0.0049, 0.0021, -0.0010, 0.0015),
    (3.9, 3.9, 12.6, 90, 90, 120, 0.010, 0.010, 0.002, 0.005, 0.0, 0.0),
    (5.43, 5.43, 5.43, 90, 90, 90, 0.0050, 0.0050, 0.0050, 0.0040, 0.0040, 0.0040),
]


def cr_orth(a, b, c, al, be, ga):
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    ca, cb, cg, sg = math.cos(al), math.cos(be), math.cos(ga), math.sin(ga)
    v = math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    # columns: a, b, c in a frame with a along x and b in the xy plane
    return np.array([[a, b * cg, c * cb],
                     [0.0, b * sg, c * (ca - cb * cg) / sg],
                     [0.0, 0.0, c * v / sg]])


def main():
    out = sys.stdout
    out.write("# a b c alpha beta gamma b11 b22 b33 b12 b13 b23 | "
              "u1 u2 u3 ueq | |cos| of axis 1 with a b c | axis 2 | axis 3\n")
    for case in CASES:
        a = cr_orth(*case[:6])
        b11, b22, b33, b12, b13, b23 = case[6:]
        beta = np.array([[b11, b12, b13], [b12, b22, b23], [b13, b23, b33]])
        u = a @ (beta / (2 * math.pi ** 2)) @ a.T
        w, v = np.linalg.eigh(u)
        units = a / np.array(case[:3])
        cosines = np.abs(units.T @ v)  # [cell axis j][principal axis k]
        fields = [f"{x:.6g}" for x in case]
        fields += [f"{x:.9e}" for x in w] + [f"{w.mean():.9e}"]
        for k in range(3):
            fields += [f"{cosines[j][k]:.9f}" for j in range(3)]
        out.write(" ".join(fields) + "\n")


if __name__ == "__main__":
    main()
