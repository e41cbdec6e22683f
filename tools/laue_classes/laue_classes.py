#!/usr/bin/python3
"""Pins the Laue classes of the editor's class lists (peak shifts, quartic strain, size
harmonics) as cctbx sees them: for each list item a space group of that class in the setting
the item names (both monoclinic settings, rhombohedral lattices in hexagonal axes beside the
hexagonal ones), the Laue group cctbx derives from it, its rotations, and the number of
independent quadratic and quartic forms in h, k, l that the group leaves invariant.

Run with Debian's python3 (python3-cctbx, python3-numpy):
    /usr/bin/python3 tools/laue_classes/laue_classes.py > programs/pelquin/tests/data/laue_classes.txt
"""
import itertools

import numpy as np
from cctbx import sgtbx

# (list, item, item text, space group of the class in the item's setting)
GENERAL = ["-1", "1 2/m 1", "1 1 2/m", "mmm", "4/m", "4/mmm", "-3R", "-3mR", "-3H", "-3m1", "-31m", "6/m",
           "6/mmm", "m3", "m3m"]
GROUPS = ["P -1", "P 1 2/m 1", "P 1 1 2/m", "P m m m", "P 4/m", "P 4/m m m", "R -3 :H", "R -3 m :H", "P -3",
          "P -3 m 1", "P -3 1 m", "P 6/m", "P 6/m m m", "P m -3", "P m -3 m"]
STRAIN = list(GENERAL)
STRAIN[8] = "-3"
HARMONIC = [("-1", "P -1"), ("2/m", "P 1 2/m 1"), ("-3mH", "P -3 m 1"), ("m3", "P m -3"), ("m3m", "P m -3 m"),
            ("mmm", "P m m m"), ("6/m", "P 6/m"), ("6/mmm", "P 6/m m m"), ("-3H", "P -3"), ("4/m", "P 4/m"),
            ("4/mmm", "P 4/m m m")]


def monomials(degree):
    return [e for e in itertools.product(range(degree + 1), repeat=3) if sum(e) == degree]


def invariant_dimension(rotations, degree):
    """Rank of the Reynolds operator on the forms of `degree` in (h, k, l), h' = h R."""
    basis = monomials(degree)
    rng = np.random.default_rng(7)
    points = rng.normal(size=(4 * len(basis), 3))
    rows = []
    for e in basis:
        values = np.zeros(len(points))
        for r in rotations:
            q = points @ r
            values += q[:, 0] ** e[0] * q[:, 1] ** e[1] * q[:, 2] ** e[2]
        rows.append(values / len(rotations))
    return np.linalg.matrix_rank(np.array(rows), tol=1e-8)


def emit(table, item, text, symbol):
    group = sgtbx.space_group_info(symbol).group()
    laue = group.build_derived_laue_group()
    laue_symbol = sgtbx.space_group_info(group=laue).type().lookup_symbol()
    rotations = [np.array(op.r().as_double()).reshape(3, 3) for op in laue.smx()]
    print(f"class {table} {item} {text.replace(' ', '_')} {symbol.replace(' ', '_')} {laue_symbol.replace(' ', '_')}"
          f" {laue.point_group_type()} {invariant_dimension(rotations, 2)} {invariant_dimension(rotations, 4)}"
          f" {len(rotations)}")
    for r in rotations:
        print("op " + " ".join(str(int(round(x))) for x in r.flatten()))


print("# Laue classes of the editor's class lists, from cctbx (tools/laue_classes/laue_classes.py).")
print("# class LIST ITEM TEXT GROUP LAUE_GROUP POINT_GROUP QUADRATIC QUARTIC OPERATORS, then its rotations")
for i, (t, g) in enumerate(zip(GENERAL, GROUPS), 1):
    emit("shift", i, t, g)
for i, (t, g) in enumerate(zip(STRAIN, GROUPS), 1):
    emit("strain", i, t, g)
for i, (t, g) in enumerate(HARMONIC, 1):
    emit("harmonic", i, t, g)
