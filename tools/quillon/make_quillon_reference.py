#!/usr/bin/env python3
"""Pins the reference values that quillon's tests compare with, from two packages that do
not share its data base reader: python3-spglib (get_magnetic_symmetry_from_database, its
own magnetic tables) and python3-pymatgen (MagneticSpaceGroup).

    apt-get install python3-spglib python3-pymatgen     # by hand, for this script only
    /usr/bin/python3 tools/quillon/make_quillon_reference.py [output]

The default output is programs/quillon/tests/data/quillon_reference.txt. Lines of fields
separated by tabs:

  group  position  BNS number  OG number  BNS symbol  OG symbol  type  crystal system
         operators  centring vectors  anti-centring vectors
    for the first group of each magnetic type in each crystal system, of the C, F, I and R
    lattices, and Pn'ma'. The
    operators are pymatgen's, each "x,y,z,+1" (the time reversal last), joined by ";";
    the script stops when spglib's set differs (compared modulo lattice translations).
    The vectors are the non-zero translations of the operators with the identity rotation
    and time reversal +1 (centring) or -1 (anti-centring), each "x y z".
  orbit  position  x y z mx my mz  positions
    pymatgen's operators applied to the position (reduced to [0,1)) and to the moment as
    an axial vector with time reversal (MagSymmOp.operate_magmom); the distinct positions
    in the order of the operators, each "x y z mx my mz", joined by ";". The moments given
    obey the site symmetry, or differ from a moment that does only in components the site
    symmetry forbids (then the first listed moment is the allowed one: the mean of the
    moment over the site's stabilizer).

The families and crystal-system catalogues are checked against pellmor's fixture
(tools/pellmor/make_pellmor_reference.py), which lists every group.
"""
import os
import sys
from fractions import Fraction

import numpy as np
import spglib
import pymatgen.core  # noqa: F401  (loads pymatgen in the order its modules need)
from pymatgen.symmetry.maggroups import MagneticSpaceGroup

SYSTEMS = [(1, 7), (8, 98), (99, 660), (661, 1230), (1231, 1338), (1339, 1502), (1503, 1651)]
ORBITS = [
    # Pn'ma': a general position, the 4c site (moment along b only) and an inversion centre.
    (546, (0.1, 0.2, 0.3), (1.0, 2.0, 3.0)),
    (546, (0.38, 0.25, 0.02), (1.0, 3.0, 0.0)),
    (546, (0.0, 0.0, 0.0), (1.0, 2.0, 3.0)),
    # P4_2'/mnm' (MnF2): Mn at 2a with its moment along c.
    (1159, (0.0, 0.0, 0.0), (0.0, 0.0, 4.0)),
    # Type-4 groups with anti-translations (P_a222, C_c2), a trigonal and a hexagonal group.
    (None, (0.12, 0.34, 0.56), (1.0, -2.0, 0.5)),
    (23, (0.1, 0.2, 0.3), (1.0, 2.0, 3.0)),
    (1300, (0.1, 0.2, 0.3), (1.0, 2.0, 3.0)),
    (1400, (0.1, 0.2, 0.3), (1.0, 2.0, 3.0)),
]


def frac(v):
    return str(Fraction(float(v)).limit_denominator(48))


def reduce(v):
    r = np.mod(np.round(np.asarray(v, dtype=float), 8), 1.0)
    r[np.isclose(r, 1.0)] = 0.0
    return r


def op_key(rot, trans, tr):
    return (tuple(int(round(x)) for x in np.asarray(rot).flatten()),
            tuple(np.round(reduce(trans) * 48).astype(int) % 48), int(tr))


def xyz_text(rot, trans):
    parts = []
    for i in range(3):
        s = ""
        for j, name in enumerate("xyz"):
            c = int(round(rot[i][j]))
            if c == 0:
                continue
            s += ("-" if c < 0 else ("+" if s else "")) + ("" if abs(c) == 1 else str(abs(c))) + name
        t = Fraction(float(reduce(trans)[i])).limit_denominator(48)
        if t != 0:
            s += "+" + str(t)
        parts.append(s)
    return ",".join(parts)


def group_line(uni):
    t = spglib.get_magnetic_spacegroup_type(uni)
    g = MagneticSpaceGroup([int(x) for x in t["bns_number"].split(".")])
    ops = g.symmetry_ops
    d = spglib.get_magnetic_symmetry_from_database(uni)
    mine = {op_key(o.rotation_matrix, o.translation_vector, o.time_reversal) for o in ops}
    theirs = {op_key(r, tv, 1 - 2 * int(tr))
              for r, tv, tr in zip(d["rotations"], d["translations"], d["time_reversals"])}
    # spglib gives some groups in another choice of the primed axes (16.3 P2'2'2 with 2z
    # primed): there the operators without time reversal and the count of primed ones
    # must agree.
    if mine != theirs:
        if {k[:2] for k in mine} != {k[:2] for k in theirs} or \
                sum(k[2] < 0 for k in mine) != sum(k[2] < 0 for k in theirs):
            sys.exit(f"group {uni}: spglib and pymatgen disagree on the operators")
        print(f"group {uni}: spglib gives another choice of the primed operators")
    texts, centring, anti = [], [], []
    for o in ops:
        texts.append(xyz_text(o.rotation_matrix, o.translation_vector) + ("," + ("+1" if o.time_reversal > 0 else "-1")))
        if np.allclose(o.rotation_matrix, np.eye(3)):
            v = reduce(o.translation_vector)
            # The time reversal of a grey group is no anti-translation.
            if np.allclose(v, 0):
                continue
            (centring if o.time_reversal > 0 else anti).append(" ".join(frac(x) for x in v))
    data = g._data
    return "\t".join(["group", str(uni), t["bns_number"], t["og_number"], g.sg_symbol, data["og_label"],
                      str(t["type"]), g.crystal_system, ";".join(texts), ";".join(centring) or "-",
                      ";".join(anti) or "-"])


def orbit_line(uni, x, m):
    t = spglib.get_magnetic_spacegroup_type(uni)
    g = MagneticSpaceGroup([int(v) for v in t["bns_number"].split(".")])
    x, typed = np.array(x), list(x) + list(m)
    # The allowed moment: the mean over the operators that keep the position.
    kept = [o for o in g.symmetry_ops if np.allclose(reduce(o.operate(x) - x + 0.5) - 0.5, 0, atol=1e-6)]
    m = np.mean([np.array(o.operate_magmom(m).moment) for o in kept], axis=0)
    seen, items = [], []
    for o in g.symmetry_ops:
        y = reduce(o.operate(x))
        if any(np.allclose(reduce(y - s + 0.5) - 0.5, 0, atol=1e-5) for s in seen):
            continue
        seen.append(y)
        mm = np.array(o.operate_magmom(m).moment)
        items.append(" ".join(f"{v:.6f}" for v in list(y) + list(mm)))
    return "\t".join(["orbit", str(uni), " ".join(f"{v:g}" for v in typed), ";".join(items)])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "programs", "quillon", "tests", "data", "quillon_reference.txt")
    chosen = []
    for first, last in SYSTEMS:
        for kind in (1, 2, 3, 4):
            for uni in range(first, last + 1):
                if spglib.get_magnetic_spacegroup_type(uni)["type"] == kind:
                    chosen.append(uni)
                    break
    # C2, C_c2, F222, F_S222, I2'2'2, I_c222, R3, R_I3, and Pn'ma'.
    chosen += [20, 23, 143, 146, 149, 150, 1240, 1242, 546]
    first_type4 = next(u for u in chosen if spglib.get_magnetic_spacegroup_type(u)["type"] == 4 and u > 98)
    lines = [group_line(u) for u in chosen]
    for uni, x, m in ORBITS:
        uni = first_type4 if uni is None else uni
        lines.append(orbit_line(uni, x, m))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(lines)} lines written to {out}")


if __name__ == "__main__":
    main()
