#!/usr/bin/env python3
"""Pins the metrics of a few cells, computed with numpy alone, for the tests of the
cell-metrics listing that quillon and halvero share.

    /usr/bin/python3 tools/quillon/make_cell_metrics_reference.py [output]

The default output is programs/quillon/tests/data/cell_metrics_reference.txt, one line per
cell, fields separated by tabs:
  a b c alpha beta gamma  setting  then, for the cell in that setting (new axes as rows of
  the setting's matrix in the old axes):
  a b c alpha beta gamma  a* b* c* alpha* beta* gamma*  V  1/V  GD (9, row by row)
  GR (9)  Cr_Orth_cel (9)  Orth_Cr_cel (9)  BL_M (9)  BL_Minv (9)
Cr_Orth_cel has the Cartesian components of a, b, c as its columns in the frame z // c,
y in the bc-plane, x = y ^ z; BL_M is the Busing-Levy B matrix (x // a*, y in the a*b*
plane), whose columns are a*, b*, c*.
"""
import os
import sys

import numpy as np

CELLS = [((4, 4, 4, 90, 90, 90), "a,b,c"),
         ((5, 6, 7, 90, 90, 120), "b,c,a"),
         ((5.09, 10.45, 6.27, 90, 112.3, 90), "a,b,c"),
         ((4.1, 5.2, 6.3, 81.5, 97.2, 103.4), "a,b,c"),
         ((4.1, 5.2, 6.3, 81.5, 97.2, 103.4), "a+b,a-b,c"),
         ((3.2, 3.2, 5.1, 90, 90, 120), "a,b,c")]


def basis(a, b, c, al, be, ga):
    """Columns a, b, c in the frame z // c, y in the bc-plane."""
    al, be, ga = np.radians([al, be, ga])
    cvec = np.array([0.0, 0.0, c])
    bvec = np.array([0.0, b * np.sin(al), b * np.cos(al)])
    az = a * np.cos(be)
    ay = (a * b * np.cos(ga) - az * bvec[2]) / bvec[1]
    ax = np.sqrt(a * a - ay * ay - az * az)
    return np.column_stack([[ax, ay, az], bvec, cvec])


def parameters(m):
    lengths = np.linalg.norm(m, axis=0)
    angle = lambda u, v: np.degrees(np.arccos(np.dot(u, v) / np.linalg.norm(u) / np.linalg.norm(v)))
    return list(lengths) + [angle(m[:, 1], m[:, 2]), angle(m[:, 0], m[:, 2]), angle(m[:, 0], m[:, 1])]


def setting_matrix(text):
    rows = []
    for part in text.split(","):
        v = np.zeros(3)
        sign, i = 1.0, 0
        coef = ""
        for ch in part + "+":
            if ch in "+-":
                sign_next = 1.0 if ch == "+" else -1.0
                sign = sign_next if not coef and i == 0 else sign
            if ch in "abc":
                v["abc".index(ch)] += sign * (float(coef) if coef else 1.0)
                coef = ""
            elif ch.isdigit() or ch == ".":
                coef += ch
            elif ch in "+-":
                sign = 1.0 if ch == "+" else -1.0
        rows.append(v)
    return np.array(rows)


def line(cell, setting):
    m0 = basis(*cell)
    new = m0 @ setting_matrix(setting).T  # columns: the new axes
    a, b, c, al, be, ga = parameters(new)
    m = basis(a, b, c, al, be, ga)
    gd = m.T @ m
    gr = np.linalg.inv(gd)
    rec = np.linalg.inv(m).T  # columns: a*, b*, c* (Cartesian)
    ra, rb, rc, ral, rbe, rga = parameters(rec)
    v = np.linalg.det(m)
    cr = np.radians
    bl = np.array([[ra, rb * np.cos(cr(rga)), rc * np.cos(cr(rbe))],
                   [0.0, rb * np.sin(cr(rga)), -rc * np.sin(cr(rbe)) * np.cos(cr(al))],
                   [0.0, 0.0, 1.0 / c]])
    values = [a, b, c, al, be, ga, ra, rb, rc, ral, rbe, rga, v, 1.0 / v]
    for mat in (gd, gr, m, np.linalg.inv(m), bl, np.linalg.inv(bl)):
        values += list(mat.flatten())
    return "\t".join([" ".join(f"{x:g}" for x in cell), setting, " ".join(f"{x:.10g}" for x in values)])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "programs", "quillon", "tests", "data", "cell_metrics_reference.txt")
    with open(out, "w") as f:
        f.write("\n".join(line(c, s) for c, s in CELLS) + "\n")
    print(f"{len(CELLS)} cells written to {out}")


if __name__ == "__main__":
    main()
