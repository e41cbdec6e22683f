#!/usr/bin/python3
"""Pins independent reference values for the superspace groups into
refinement/superspace/tests/data/superspace_references.txt:

- SPGR: the operators of ordinary space groups, from cctbx (sgtbx);
- SHUBGR: the operators and time inversions of magnetic groups, from spglib's
  magnetic data base (the BNS symbol is looked up in Databases/magnetic_data.txt);
- MAIN: main reflections of ordinary groups up to sin(theta)/lambda: the count of
  reflections that cctbx's is_sys_absent keeps, and the number of Friedel-merged
  unique reflections of cctbx's miller set;
- SATELLITES: main and satellite reflections of groups of the superspace data-base
  fixture, their absences, multiplicities and powder merge recounted with numpy;
- PARENT and COMMON: the parent space group of a superspace group and the group
  common to two groups, as cctbx groups of the same operators.

Usage: /usr/bin/python3 tools/superspace/make_superspace_references.py
"""
import itertools
import os
import re
from fractions import Fraction as F

import numpy as np
import spglib
from cctbx import crystal, miller, sgtbx, uctbx

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
OUT = os.path.join(ROOT, "refinement", "superspace", "tests", "data", "superspace_references.txt")
FIXTURE = os.path.join(ROOT, "refinement", "superspace", "tests", "data", "ssg_database", "ssg_datafile.txt")

AXES3 = "xyz"


def symbol(rot, trans, axes=AXES3, time=None):
    """x,y,z style symbol of an integer rotation (rows) and a fractional translation."""
    comps = []
    for i, row in enumerate(rot):
        s = ""
        for j, v in enumerate(row):
            if v == 0:
                continue
            s += ("+" if v > 0 and s else "") + ("-" if v < 0 else "") + (str(abs(v)) if abs(v) != 1 else "") + axes[j]
        t = F(trans[i]) % 1
        if t != 0:
            s += ("+" if s else "") + str(t)
        comps.append(s or "0")
    if time is not None:
        comps.append(str(time))
    return ",".join(comps)


def cctbx_ops(sg):
    ops = []
    for op in sg.all_ops():
        r = [int(x) for x in op.r().num()]
        t = [F(int(x), op.t().den()) for x in op.t().num()]
        ops.append(symbol([r[0:3], r[3:6], r[6:9]], t))
    return ops


SPGR = [
    ("P 21/c", (5.1, 6.3, 7.7, 90, 101.3, 90), 0.55),
    ("C 2/c", (9.2, 5.4, 8.7, 90, 107.5, 90), 0.5),
    ("P n m a", (5.5, 7.7, 5.4, 90, 90, 90), 0.5),
    ("I 4/m c m", (5.6, 5.6, 9.1, 90, 90, 90), 0.55),
    ("P 43 21 2", (4.9, 4.9, 6.8, 90, 90, 90), 0.5),
    ("R -3 c", (4.76, 4.76, 13.0, 90, 90, 120), 0.5),
    ("P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120), 0.6),
    ("F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90), 0.7),
    ("I a -3 d", (12.3, 12.3, 12.3, 90, 90, 90), 0.3),
]

# A few groups of different types (spglib lists some groups, 16.3 P2'2'2 among them, in
# another axis setting than their BNS symbol, so those are not taken); each one costs the
# test a reading of the magnetic data base.
SHUBGR = ["Pn'ma'", "C_c2/c", "R-3'c'"]


def bns_numbers():
    out = {}
    pat = re.compile(r'^\d+ \d+ "([0-9.]+)" "([^"]+)"')
    with open(os.path.join(ROOT, "Databases", "magnetic_data.txt")) as f:
        for line in f:
            m = pat.match(line)
            if m:
                out.setdefault(m.group(2), m.group(1))
    return out


def spglib_ops(bns):
    for uni in range(1, 1652):
        if spglib.get_magnetic_spacegroup_type(uni)["bns_number"] == bns:
            d = spglib.get_magnetic_symmetry_from_database(uni)
            ops = []
            for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"]):
                tt = [F(x).limit_denominator(24) for x in t]
                ops.append(symbol(r.tolist(), tt, time=-1 if tr else 1))
            return ops
    raise SystemExit("BNS " + bns + " not found in spglib")


def gr_matrix(cell):
    g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()  # (a*a*, b*b*, c*c*, a*b*, a*c*, b*c*)
    return np.array([[g[0], g[3], g[4]], [g[3], g[1], g[5]], [g[4], g[5], g[2]]])


def safe_limit(values, limit):
    """A limit moved up until no value lies within 1e-4 of it."""
    while np.any(np.abs(values - limit) < 1e-4):
        limit = round(limit + 0.0013, 6)
    return limit


def main_counts(sym, cell, smax):
    sg = sgtbx.space_group_info(sym).group()
    gr = gr_matrix(cell)
    hmax = [int(round(cell[i] * 2 * smax + 1)) for i in range(3)]
    box = np.array(list(itertools.product(*[range(-m, m + 1) for m in hmax])))
    s = 0.5 * np.sqrt(np.einsum("ij,jk,ik->i", box, gr, box))
    smax = safe_limit(s, smax)
    keep = [tuple(int(x) for x in h) for h, v in zip(box, s) if v <= smax and any(h)]
    allowed = [h for h in keep if not sg.is_sys_absent(h)]
    cs = crystal.symmetry(unit_cell=cell, space_group=sg)
    unique = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * smax))
    assert unique.multiplicities().data().as_numpy_array().sum() == len(allowed)
    return smax, len(allowed), unique.size()


def fixture_group(num):
    """Full operator list (5 x 5 Fraction rows) of group num of the data-base fixture."""
    lines = open(FIXTURE).read().split("\n")
    n_classes = int(lines[3])
    classes = {}
    i = 4
    for _ in range(n_classes):
        k = int(lines[i].split()[0])
        ncen = int(lines[i + 3])
        v = list(map(int, lines[i + 4].split()))
        classes[k] = [[F(v[5 * c + j], v[5 * c + 4]) for j in range(4)] for c in range(ncen)]
        i += 5
    i = 2526
    n_groups = int(lines[i])
    i += 1
    for _ in range(n_groups):
        g, _, cls, _ = map(int, lines[i].split())
        nops = int(lines[i + 2])
        mats = []
        for k in range(nops):
            v = list(map(int, lines[i + 3 + k].split()))
            den = v[-1]
            mats.append([[F(v[r + 5 * c], den) for c in range(5)] for r in range(5)])
        ncond = int(lines[i + 3 + nops])
        if g == num:
            full = []
            for cvec in classes[cls]:
                for m in mats:
                    mm = [row[:] for row in m]
                    for r in range(4):
                        mm[r][4] = (mm[r][4] + cvec[r]) % 1
                    full.append(mm)
            return full
        i += 4 + nops + ncond
    raise SystemExit("group %d not in the fixture" % num)


def satellites(num, cell, q, smax, slimit, sets):
    ops = fixture_group(num)
    rots = [np.array([[int(m[r][c]) for c in range(4)] for r in range(4)]) for m in ops]
    trans = [np.array([float(m[r][4]) for r in range(4)]) for m in ops]
    gr = gr_matrix(cell)
    q = np.array(q)
    hmax = [int(round(cell[i] * 2 * smax + 1)) for i in range(3)]
    box = np.array(list(itertools.product(*[range(-m, m + 1) for m in hmax])))
    s = 0.5 * np.sqrt(np.einsum("ij,jk,ik->i", box, gr, box))
    smax = safe_limit(s, smax)
    mains = [tuple(h) + (0,) for h, v in zip(box, s) if v <= smax]

    def sintl(h):
        v = np.array(h[:3], float) + h[3] * q
        return 0.5 * np.sqrt(v @ gr @ v)

    sats = [(h[0], h[1], h[2], sign * c) for c in sets for h in mains for sign in (-1, 1)]
    slimit = safe_limit(np.array([sintl(h) for h in sats]), slimit)
    cand = [h for h in mains if any(h)] + [h for h in sats if sintl(h) <= slimit]

    def absent(h):
        hv = np.array(h)
        for r, t in zip(rots, trans):
            if np.array_equal(hv @ r, hv):
                p = hv @ t
                if abs(p - round(p)) > 1e-6:
                    return True
        return False

    kept = [h for h in cand if not absent(h)]
    kept_set = set(kept)
    seen, orbits, mult_sum = set(), 0, 0
    for h in kept:
        if h in seen:
            continue
        orbit = set()
        for r in rots:
            img = tuple(int(x) for x in np.array(h) @ r)
            orbit.add(img)
            orbit.add(tuple(-x for x in img))
        assert orbit <= kept_set, (num, h)
        seen |= orbit
        orbits += 1
        mult_sum += len(orbit)
    per_set = [sum(1 for h in kept if abs(h[3]) == c) for c in sets]
    return smax, slimit, len(kept), orbits, mult_sum, per_set


def parent_and_common():
    rows = []
    # Parent group of a superspace group: cctbx group of the first three coordinates.
    for gens, parent in [
        ("x1,x2,x3,x4,1;-x1,-x2,-x3,-x4,1;x1+1/2,x2,x3,x4+1/2,-1", ["x,y,z", "-x,-y,-z", "x+1/2,y,z"]),
        ("-x1,x2,x3,x4+1/2;x1,-x2,x3,x4;-x1,-x2,-x3,-x4", ["-x,y,z", "x,-y,z", "-x,-y,-z"]),
        ("x1+1/2,x2+1/2,x3,x4;-x1,-x2,x3,-x4;-x1+1/2,-x2,-x3,-x4", ["x+1/2,y+1/2,z", "-x,-y,z", "-x+1/2,-y,-z"]),
    ]:
        sg = sgtbx.space_group()
        for g in parent:
            sg.expand_smx(g)
        rows.append("PARENT | " + gens + " | " + ";".join(cctbx_ops(sg)))
    # Common group: the operators two groups share, as a cctbx group.
    for a, b in [("P 1 2/m 1", "P 1 1 2/m"), ("P m m m", "P 1 2/m 1"), ("F m -3 m", "I 4/m m m")]:
        ga, gb = sgtbx.space_group_info(a).group(), sgtbx.space_group_info(b).group()
        common = set(o.as_xyz() for o in ga.all_ops()) & set(o.as_xyz() for o in gb.all_ops())
        sg = sgtbx.space_group()
        for o in sorted(common):
            sg.expand_smx(o)
        rows.append("COMMON | " + a + " | " + b + " | " + ";".join(cctbx_ops(sg)))
    return rows


def main():
    rows = ["# Reference values of the superspace tests, made by",
            "# tools/superspace/make_superspace_references.py (cctbx, spglib, numpy)."]
    for sym, _, _ in SPGR:
        rows.append("SPGR | " + sym + " | " + ";".join(cctbx_ops(sgtbx.space_group_info(sym).group())))
    bns = bns_numbers()
    for sym in SHUBGR:
        assert sym in bns, sym
        rows.append("SHUBGR | " + sym + " | " + ";".join(spglib_ops(bns[sym])))
    for sym, cell, smax in SPGR:
        smax, n_all, n_unique = main_counts(sym, cell, smax)
        rows.append("MAIN | %s | %s | %g | %d | %d" % (sym, " ".join("%g" % x for x in cell), smax, n_all, n_unique))
    for num, cell, q, smax, slimit, sets in [
        (4, (5.2, 6.1, 7.3, 90, 90, 90), (0, 0, 0.2871), 0.5, 0.45, (1, 2)),
        (6, (5.2, 6.1, 7.3, 90, 90, 90), (0, 0, 0.3412), 0.45, 0.5, (1,)),
        (7, (5.0, 6.0, 7.0, 90, 90, 95), (0.21, 0.33, 0), 0.4, 0.4, (1, 2)),
    ]:
        smax, slimit, n, orbits, mult_sum, per_set = satellites(num, cell, q, smax, slimit, sets)
        rows.append("SATELLITES | %d | %s | %s | %g | %g | %s | %d | %d | %d | %s" % (
            num, " ".join("%g" % x for x in cell), " ".join("%g" % x for x in q), smax, slimit,
            " ".join(map(str, sets)), n, orbits, mult_sum, " ".join(map(str, per_set))))
    rows += parent_and_common()
    with open(OUT, "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
