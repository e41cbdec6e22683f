#!/usr/bin/python3
"""Independent values of the tavrin cost terms on the fixture programs/tavrin/tests/data/terms.qkd.

numpy transcriptions of each term's formula (no code of the suite is used):
  C0  F2obs-F2cal  100 sum|Fo - s Fc^2| / sum|Fo|,  s = sum|Fo| / sum Fc^2
  C1  Fobs-Fcal    100 sum|Fo - s Fc| / sum|Fo|,  s = sum|Fo| / sum|Fc| (the same file read as F)
  C2  distances    sum ((dobs - dcalc) / sigma)^2
  C3  angles       sum ((aobs - acalc) / sigma)^2, the angle at the second atom
  C4  torsions     sum ((tobs - tcalc) / sigma)^2, tcalc with the sign opposite to IUPAC's
  C9  anti-bump    sum over every atom's neighbours (images within Dmax) of (dmin/d)^power
  C7  FoFc-powder  100 sum_g |Gobs - s sum_g Fc| / sum Gobs, s = sum Gobs / sum |Fc|
  C10 profile      100 sum|yobs - ycal| / sum yobs, ycal = s' sum_c contrib Fc^2 scaled to sum yobs
  C11 weighted     sum (yobs - ycal)^2 / var / (N - P)
Fc: neutron structure factors of P-1 (Fermi lengths of Sears, 1992), F = 2 sum_j occ_j b_j
exp(-B_j s^2) cos(2 pi h.x_j). Every intensity term is independent of the overall factor.

Also writes the profile fixture terms.spr and the groups fixture terms_groups.hkl.
Run: /usr/bin/python3 tools/tavrin/cost_terms_oracle.py
"""
import itertools
import math
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "programs", "tavrin", "tests", "data")

CELL = (5.10, 6.20, 7.30, 80.0, 95.0, 100.0)
ATOMS = [  # label, species, x, Biso, occ, Fermi length
    ("Si1", "Si", np.array([0.10, 0.20, 0.30]), 0.5, 1.0, 4.1491),
    ("O1", "O", np.array([0.30, 0.25, 0.35]), 0.8, 1.0, 5.803),
    ("O2", "O", np.array([0.05, 0.45, 0.20]), 0.8, 1.0, 5.803),
    ("O3", "O", np.array([0.15, 0.10, 0.05]), 0.8, 1.0, 5.803),
]
OPS = [(np.eye(3), np.zeros(3)), (-np.eye(3), np.zeros(3))]  # P-1: 1 and -1


def metric(cell):
    a, b, c, al, be, ga = cell
    al, be, ga = (math.radians(v) for v in (al, be, ga))
    return np.array([[a * a, a * b * math.cos(ga), a * c * math.cos(be)],
                     [a * b * math.cos(ga), b * b, b * c * math.cos(al)],
                     [a * c * math.cos(be), b * c * math.cos(al), c * c]])


G = metric(CELL)
GR = np.linalg.inv(G)
L = np.linalg.cholesky(G).T  # any frame whose metric is G: cartesian = L x


def position(i, code=""):
    x = ATOMS[i][2]
    if not code:
        return x.copy()
    op, trans = code.split("_")[1].split(".")
    r, t = OPS[int(op) - 1]
    shift = np.array([int(ch) - 5 for ch in trans])
    return r @ x + t + shift


def dist(x1, x2):
    d = x1 - x2
    return math.sqrt(d @ G @ d)


def angle(u, v):
    return math.degrees(math.acos((u @ G @ v) / math.sqrt((u @ G @ u) * (v @ G @ v))))


def torsion(p1, p2, p3, p4):
    b1, b2, b3 = L @ (p2 - p1), L @ (p3 - p2), L @ (p4 - p3)
    n1, n2 = np.cross(b1, b2), np.cross(b2, b3)
    iupac = math.degrees(math.atan2(np.linalg.norm(b2) * (b1 @ n2), n1 @ n2))
    return -iupac


def fc(h):
    h = np.array(h, dtype=float)
    s2 = 0.25 * (h @ GR @ h)
    f = 0.0
    for _, _, x, b, occ, bn in ATOMS:
        f += 2.0 * occ * bn * math.exp(-b * s2) * math.cos(2.0 * math.pi * (h @ x))
    return abs(f), math.sqrt(s2)


def read_hkl(name):
    rows = []
    for line in open(os.path.join(DATA, name)):
        p = line.split()
        if len(p) >= 5:
            rows.append(([int(p[0]), int(p[1]), int(p[2])], float(p[3]), float(p[4])))
    return rows


def c0():
    rows = read_hkl("terms.hkl")
    fo = np.array([r[1] for r in rows])
    f2 = np.array([fc(r[0])[0] ** 2 for r in rows])
    s = np.abs(fo).sum() / f2.sum()
    return 100.0 * np.abs(fo - s * f2).sum() / np.abs(fo).sum()


def c1():
    rows = read_hkl("terms.hkl")
    fo = np.array([r[1] for r in rows])
    f = np.array([fc(r[0])[0] for r in rows])
    s = np.abs(fo).sum() / np.abs(f).sum()
    return 100.0 * np.abs(fo - s * f).sum() / np.abs(fo).sum()


IDX = {a[0]: i for i, a in enumerate(ATOMS)}


def c2():
    restr = [("Si1", "O1", ""), ("Si1", "O2", ""), ("Si1", "O3", "_2.655")]
    return sum(((1.62 - dist(position(IDX[a]), position(IDX[b], c))) / 0.02) ** 2 for a, b, c in restr)


def c3():
    restr = [("O1", "Si1", "", "O2", ""), ("O2", "Si1", "", "O3", "_2.554")]
    tot = 0.0
    for a, b, cb, c, cc in restr:
        x1, x2, x3 = position(IDX[a]), position(IDX[b], cb), position(IDX[c], cc)
        tot += ((109.5 - angle(x1 - x2, x3 - x2)) / 1.0) ** 2
    return tot


def c4():
    t = torsion(position(0 + 1), position(0), position(2), position(3))
    return ((60.0 - t) / 2.0) ** 2


def neighbours(dmax):
    """For every atom the distances of the distinct images of all atoms within dmax."""
    out = []
    for i, ai in enumerate(ATOMS):
        lst = []
        for j, aj in enumerate(ATOMS):
            seen = []
            for r, t in OPS:
                y = r @ aj[2] + t
                for n in itertools.product(range(-3, 4), repeat=3):
                    z = y + np.array(n)
                    if any(np.allclose(z, w, atol=1e-4) for w in seen):
                        continue
                    seen.append(z)
                    d = dist(ai[2], z)
                    if 0.001 <= d <= dmax:
                        lst.append((j, d))
        out.append(lst)
    return out


def c9():
    tot = 0.0
    for i, lst in enumerate(neighbours(3.0)):
        for j, d in lst:
            if ATOMS[i][1] == "O" and ATOMS[j][1] == "O":
                tot += (2.5 / d) ** 6
    return tot


def sorted_reflections():
    rows = read_hkl("terms.hkl")
    rows.sort(key=lambda r: fc(r[0])[1])
    return rows


def write_groups():
    """Groups of overlapped reflections: Gobs on the last member of each group."""
    rows = sorted_reflections()
    groups = [[0, 1], [2], [3, 4, 5], [6, 7, 8, 9]]
    with open(os.path.join(DATA, "terms_groups.hkl"), "w") as fh:
        for gi, g in enumerate(groups):
            gobs = sum(fc(rows[k][0])[0] for k in g) * (1.0 + 0.1 * ((-1) ** gi))
            for m, k in enumerate(g):
                h = rows[k][0]
                value = gobs if m == len(g) - 1 else 0.0
                fh.write("%4d%4d%4d %10.4f %8.4f %3d\n" % (h[0], h[1], h[2], value, 0.5, m + 1))
    return rows, groups


def c7(rows, groups):
    fcs = [fc(r[0])[0] for r in rows]
    gobs = []
    for gi, g in enumerate(groups):
        gobs.append(sum(fcs[k] for k in g) * (1.0 + 0.1 * ((-1) ** gi)))
    gobs = np.array(gobs)
    gobs = np.array([float("%10.4f" % v) for v in gobs])
    s = gobs.sum() / sum(abs(v) for v in fcs)
    gcal = np.array([sum(fcs[k] for k in g) for g in groups])
    return 100.0 * np.abs(gobs - s * gcal).sum() / gobs.sum()


def write_profile():
    """Twenty points, each with the profile factors of up to three neighbouring reflections."""
    rows = sorted_reflections()
    n = len(rows)
    pts = []
    rng = np.random.default_rng(7)
    for i in range(20):
        r1 = 1 + (i * (n - 3)) // 19
        r2 = min(n, r1 + 2)
        contrib = [round(float(v), 4) for v in rng.uniform(0.05, 1.0, r2 - r1 + 1)]
        yobs = round(float(rng.uniform(50, 500)), 3)
        var = round(float(rng.uniform(5, 50)), 3)
        pts.append((r1, r2, yobs, var, contrib))
    with open(os.path.join(DATA, "terms.spr"), "w") as fh:
        fh.write("! Npoi  Neff x-unit\n")
        fh.write("%6d%6d  2theta\n" % (len(pts), n))
        fh.write("!    N    i  NRef1 NRef2      Yobs     Sigma2      Ycal     Backg      2theta\n")
        fh.write("! profile factors\n")
        for k, (r1, r2, yobs, var, contrib) in enumerate(pts):
            fh.write("%6d%6d%6d%6d %12.3f %10.3f %12.3f %10.3f %10.4f\n"
                     % (k + 1, k + 1, r1, r2, yobs, var, 0.0, 10.0, 10.0 + k))
            for start in range(0, len(contrib), 8):
                fh.write(" " * 24 + "".join("%12.4f" % v for v in contrib[start:start + 8]) + "\n")
    return rows, pts


def c10_c11(rows, pts, n_refinable):
    f2 = [fc(r[0])[0] ** 2 for r in rows]
    raw = np.array([sum(c * f2[r1 - 1 + m] for m, c in enumerate(contrib)) for r1, r2, y, v, contrib in pts])
    yobs = np.array([p[2] for p in pts])
    var = np.array([p[3] for p in pts])
    ycal = raw * yobs.sum() / raw.sum()
    c10 = 100.0 * np.abs(yobs - ycal).sum() / yobs.sum()
    c11 = ((yobs - ycal) ** 2 / var).sum() / (len(pts) - n_refinable)
    c11_mean = ((yobs - ycal) ** 2 / var.mean()).sum() / (len(pts) - n_refinable)
    return c10, c11, c11_mean


def main():
    rows, groups = write_groups()
    rows, pts = write_profile()
    values = {"C0": c0(), "C1": c1(), "C2": c2(), "C3": c3(), "C4": c4(), "C9": c9(), "C7": c7(rows, groups)}
    # 13 refinable parameters: x, y, z of the four atoms and Biso of Si1.
    values["C10"], values["C11"], values["C11_mean"] = c10_c11(rows, pts, 13)
    with open(os.path.join(DATA, "terms_expected.txt"), "w") as fh:
        fh.write("# Cost terms of terms.qkd by tools/tavrin/cost_terms_oracle.py (numpy)\n")
        for k, v in values.items():
            fh.write("%s %.9g\n" % (k, v))
    for k, v in values.items():
        print(k, v)


if __name__ == "__main__":
    main()
