#!/usr/bin/python3
"""Pins the magnetic moments the viewer draws and lists, from a numpy transcription.

For each structure below it writes the viewer file programs/vantorel/tests/data/moments_<name>.vtl
and appends to programs/vantorel/tests/data/magnetic_moments.txt one row per site image in
the box:
  name|x y z|na nb nc|m(a) m(b) m(c)|mx my mz
the site in the cell, the cell translation, the total moment along the cell axes (without
scale) and its Cartesian form. The moment of a Fourier component at site j of cell n is
  m = Re(S_j exp(-2 pi i (k.n + phi))),
with S_j = (M S) exp(-2 pi i k.T) exp(-2 pi i p) carried from the atom by the operator
(R, t; M, p) and the centring translation that bring it to site j, T the whole shift of the
image into the cell, and phi the given phase plus k.d for the shift d of the atom into the
cell. Single precision throughout, as the viewer computes.

Structures: a sine-modulated moment on a C-centred monoclinic cell with two operators, one
of them with a magnetic phase; a helix on an I-centred tetragonal cell (its length stays
and it turns by 2 pi k.t from cell to cell, checked here and again in the test); and MnO
with the Fourier component that ks2k writes for examples/antiferromagnet_mno_neutron
(F lattice, k = 1/2 1/2 1/2), whose moments alternate in sign between neighbouring (111)
sheets. Run once; the results are committed.
"""
import math
import os
from fractions import Fraction

import numpy as np

f32 = np.float32
OUT = os.path.join(os.path.dirname(__file__), "..", "..", "programs", "vantorel", "tests", "data")

CENTRING = {
    "P": [(0, 0, 0)],
    "C": [(0, 0, 0), (0.5, 0.5, 0)],
    "I": [(0, 0, 0), (0.5, 0.5, 0.5)],
    "F": [(0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)],
}

STRUCTURES = {
    "sine": dict(
        cell=(5.0, 6.0, 7.0, 90.0, 100.0, 90.0), lattice="C", k=[(0.3, 0.0, 0.0)],
        ops=[("x,y,z", "u,v,w,0.0"), ("-x,y,-z+1/2", "-u,v,-w,0.25")],
        atom=("Fe1", "Fe", (1.2, 0.3, 0.4)), scale=0.5, box=(-0.15, 3.15, -0.15, 1.15, -0.15, 1.15),
        skp=[(1, 1, (2.0, 0.0, 1.0), (0.0, 0.0, 0.0), 0.1)]),
    "helix": dict(
        cell=(4.0, 4.0, 6.0, 90.0, 90.0, 90.0), lattice="I", k=[(0.0, 0.0, 0.137)],
        ops=[("x,y,z", "u,v,w,0.0"), ("-x,-y,z", "-u,-v,w,0.0")],
        atom=("Mn1", "Mn", (0.1, 0.2, 0.05)), scale=0.8,
        skp=[(1, 1, (1.5, 0.0, 0.0), (0.0, -1.5, 0.0), 0.0)]),
    # The Fourier component of the refined MnO written by ks2k in mno2.vtl.
    "mno": dict(
        cell=(4.444889, 4.444889, 4.444889, 90.0, 90.0, 90.0), lattice="F", k=[(0.5, 0.5, 0.5)],
        ops=[("x,y,z", "u,v,w,0.0")],
        atom=("Mn", "Mn", (0.0, 0.0, 0.0)), scale=1.0,
        skp=[(1, 1, (3.2606, -3.2606, 0.0), (0.0, 0.0, 0.0), 0.0)]),
}


def parse_op(text, letters="xyz"):
    """Rotation rows and translation of an operator text such as -x,y,-z+1/2."""
    rows, trans = [], []
    for field in text.split(","):
        row = [0, 0, 0]
        t = Fraction(0)
        tok, sign = "", 1
        field = field.replace(" ", "") + "+"
        i = 0
        num = ""
        for ch in field:
            if ch in "+-":
                if num:
                    t += sign * Fraction(num)
                    num = ""
                sign = 1 if ch == "+" else -1
            elif ch in letters:
                row[letters.index(ch)] = sign
                sign = 1
            else:
                num += ch
        rows.append(row)
        trans.append(float(t))
    return np.array(rows, dtype=np.int32), np.array(trans, dtype=f32)


def parse_mop(text):
    parts = text.split(",")
    m, _ = parse_op(",".join(parts[:3]), "uvw")
    return m, f32(float(parts[3]))


def reduce_mod_one(x):
    y = (x + f32(10)).astype(f32)
    return (y - np.trunc(y)).astype(f32)


def turn(cycles):
    w = f32(2.0 * math.pi) * f32(cycles)
    return np.complex64(complex(math.cos(w), -math.sin(w)))


def direction_matrix(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = (math.cos(math.radians(x)) for x in (al, be, ga))
    sg = math.sin(math.radians(ga))
    vol = a * b * c * math.sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg)
    w = (ca - cb * cg) / sg
    # columns: unit vectors along a, b, c
    return np.array([[1, cg, cb], [0, sg, w], [0, 0, vol / (a * b * c * sg)]], dtype=f32)


def moments(s):
    box = s.get("box", (-0.15, 1.15) * 3)
    pos = np.array(s["atom"][2], dtype=f32)
    red = reduce_mod_one(pos)
    d = red - pos
    comps = []
    for kn, sn, re, im, phase in s["skp"]:
        k = np.array(s["k"][kn - 1], dtype=f32)
        S = np.array(re, dtype=f32) + 1j * np.array(im, dtype=f32)
        comps.append((kn, sn, k, S.astype(np.complex64), f32(phase) + f32(k @ d)))
    sites = []
    for tl in CENTRING[s["lattice"]]:
        for op, mop in s["ops"]:
            r, t = parse_op(op)
            y = (r.astype(f32) @ red + t).astype(f32)
            site = reduce_mod_one((y + np.array(tl, dtype=f32)).astype(f32))
            T = site - y
            m, p = parse_mop(mop)
            carried = [(m.astype(f32) @ S) * turn(k @ T) * turn(p) for (_, _, k, S, _) in comps]
            sites.append((site, carried))
    u = direction_matrix(s["cell"])
    rows = []
    lo = [int(math.trunc(box[2 * i])) - 1 for i in range(3)]
    hi = [int(math.trunc(box[2 * i + 1])) + 1 for i in range(3)]
    for site, carried in sites:
        for na in range(lo[0], hi[0] + 1):
            for nb in range(lo[1], hi[1] + 1):
                for nc in range(lo[2], hi[2] + 1):
                    n = np.array([na, nb, nc], dtype=f32)
                    p = site + n
                    if not all(box[2 * i] <= p[i] <= box[2 * i + 1] for i in range(3)):
                        continue
                    total = np.zeros(3, dtype=f32)
                    for (_, _, k, _, phi), sj in zip(comps, carried):
                        w = f32(2 * math.pi) * (f32(k @ n) + phi)
                        total += (sj.real * f32(math.cos(w)) + sj.imag * f32(math.sin(w))).astype(f32)
                    rows.append((site, (na, nb, nc), total, u @ total))
    return rows


def vtl(name, s):
    a = s["cell"]
    lines = ["CELL %g %g %g %g %g %g" % a, "SPACEG P 1"]
    if "box" in s:
        lines.append("BOX %g %g %g %g %g %g" % s["box"])
    lines += ["{", "LATTICE " + s["lattice"]]
    lines += ["K %g %g %g" % k for k in s["k"]]
    for op, mop in s["ops"]:
        lines += ["SYMM " + op, "MSYM " + mop]
    label, species, xyz = s["atom"]
    lines.append("MATOM %s %s %g %g %g SCALE %g GROUP" % (label, species, *xyz, s["scale"]))
    for kn, sn, re, im, phase in s["skp"]:
        lines.append("SKP %d %d %g %g %g %g %g %g %g COLOR 1 0 0 1" % (kn, sn, *re, *im, phase))
    lines.append("}")
    return "\n".join(lines) + "\n"


def check_helix(rows, s):
    # The helix keeps its length, and from one cell to the next along c it turns by 2 pi k.
    k = s["k"][0][2]
    lengths = [float(np.linalg.norm(r[3])) for r in rows]
    assert max(lengths) - min(lengths) < 1e-5, (min(lengths), max(lengths))
    by = {(tuple(np.round(r[0], 5)), r[1]): r[3] for r in rows}
    for (site, n), m in by.items():
        nxt = by.get((site, (n[0], n[1], n[2] + 1)))
        if nxt is None:
            continue
        ang = math.atan2(m[0] * nxt[1] - m[1] * nxt[0], m @ nxt)
        assert abs(abs(ang) - 2 * math.pi * k) < 1e-5, ang


def main():
    table = ["# name|site x y z|na nb nc|m(a) m(b) m(c)|Cartesian mx my mz (tools/vantorel/magnetic_moments.py)"]
    for name, s in STRUCTURES.items():
        with open(os.path.join(OUT, "moments_%s.vtl" % name), "w") as f:
            f.write(vtl(name, s))
        rows = moments(s)
        if name == "helix":
            check_helix(rows, s)
        for site, n, m, c in rows:
            table.append("%s|%.6f %.6f %.6f|%d %d %d|%.6f %.6f %.6f|%.6f %.6f %.6f" % (name, *site, *n, *m, *c))
    with open(os.path.join(OUT, "magnetic_moments.txt"), "w") as f:
        f.write("\n".join(table) + "\n")


if __name__ == "__main__":
    main()
