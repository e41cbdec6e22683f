#!/usr/bin/python3
"""Reference values of the X-space conversions of the plotting program, from numpy.

Writes programs/zorvek/tests/data/xspace_table.txt: one conversion a line,
    kind  const1  const2  value  expected
with kind one of 2theta_d (lambda), d_2theta (lambda), tof_d (dtt1, dtt2), d_tof
(dtt1, dtt2), d_q, d_s, s_q, q_s (no constants). The time-of-flight roots come from
numpy.roots of dtt2 d^2 + dtt1 d - t, taking the positive real root, except where
the program takes the conversion as linear (|dtt2/dtt1^2| <= 1e-6).

Run with Debian's python3-numpy: /usr/bin/python3 tools/zorvek/make_xspace_table.py
"""
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "programs", "zorvek", "tests", "data", "xspace_table.txt")


def tof_to_d(t, dtt1, dtt2):
    # The program takes the conversion as linear when the quadratic term is negligible,
    # |dtt2 / dtt1^2| <= 1e-6; the table keeps that rule and checks the roots elsewhere.
    if abs(dtt2) <= 1e-6 or abs(dtt2 / dtt1 ** 2) <= 1e-6:
        return t / dtt1
    roots = np.roots([dtt2, dtt1, -t])
    real = [r.real for r in roots if abs(r.imag) < 1e-9 and r.real > 0]
    return min(real)


def main():
    rows = []
    for lam in (1.5406, 0.7093, 2.52):
        for tth in (5.0, 10.0, 33.3, 90.0, 145.5, 170.0):
            d = lam / (2.0 * math.sin(math.radians(tth / 2.0)))
            rows.append(("2theta_d", lam, 0.0, tth, d))
            rows.append(("d_2theta", lam, 0.0, d, tth))
    for dtt1, dtt2 in ((1000.0, 10.0), (500.0, -2.0), (2000.0, 15.0), (9000.0, 0.0), (10000.0, 5.0)):
        for d in (0.5, 1.0, 2.0, 3.7):
            t = dtt1 * d + dtt2 * d * d
            rows.append(("tof_d", dtt1, dtt2, t, tof_to_d(t, dtt1, dtt2)))
            rows.append(("d_tof", dtt1, dtt2, d, t))
    rows.append(("tof_d", 10000.0, 5.0, 10005.0, 1.0005))
    for v in (0.4, 1.0, 2.8, 7.5):
        rows.append(("d_q", 0.0, 0.0, v, 2.0 * np.pi / v))
        rows.append(("d_s", 0.0, 0.0, v, 1.0 / v))
        rows.append(("s_q", 0.0, 0.0, v, 2.0 * np.pi * v))
        rows.append(("q_s", 0.0, 0.0, v, v / (2.0 * np.pi)))
    with open(OUT, "w") as out:
        out.write("# kind const1 const2 value expected (tools/zorvek/make_xspace_table.py, numpy %s)\n" % np.__version__)
        for kind, a, b, v, e in rows:
            out.write("%-9s %.6f %.6f %.9g %.9g\n" % (kind, a, b, v, e))


if __name__ == "__main__":
    main()
