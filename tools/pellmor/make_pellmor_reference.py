#!/usr/bin/env python3
"""Pins the reference values that pellmor's tests compare with, from two packages that
do not share its data base reader: python3-spglib (its own magnetic tables) and
python3-pymatgen (MagneticSpaceGroup).

    apt-get install python3-spglib python3-pymatgen     # by hand, for this script only
    /usr/bin/python3 tools/pellmor/make_pellmor_reference.py [output]

The default output is programs/pellmor/tests/data/magnetic_reference.txt. One line per
magnetic space group in the UNI order (the BNS order, which is the data base's), fields
separated by tabs:
  position  BNS number  OG number  type  operators (spglib)  operators (pymatgen)
  BNS symbol  OG symbol  OG-BNS transformation ("-" for types 1 to 3)
The operator counts include the centring copies. spglib gives the numbers, the type and
the operators; pymatgen the symbols, its own operators and the OG-BNS transformation.
The script stops when the two packages disagree on a group's numbers or operator count.

It also writes setting_reference.txt beside it: for a few groups and settings, pymatgen's
operators in the new setting, one line each:
  position  setting  9 rotation integers (row by row)  3 translations in [0,1)
  9 integers of the moment matrix (time reversal times det(R) times R)
"""
import os
import sys

import numpy as np
import spglib
import pymatgen.core  # noqa: F401  (loads pymatgen in the order its modules need)
from pymatgen.symmetry.maggroups import MagneticSpaceGroup


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "programs", "pellmor", "tests", "data", "magnetic_reference.txt")
    lines = []
    for uni in range(1, 1652):
        t = spglib.get_magnetic_spacegroup_type(uni)
        ops = spglib.get_magnetic_symmetry_from_database(uni)
        bns = [int(x) for x in t["bns_number"].split(".")]
        g = MagneticSpaceGroup(bns)
        d = g._data
        og = ".".join(str(x) for x in d["og_number"])
        if og != t["og_number"] or d["magtype"] != t["type"]:
            sys.exit(f"group {uni}: spglib and pymatgen disagree on the OG number or the type")
        if len(ops["rotations"]) != len(g.symmetry_ops):
            sys.exit(f"group {uni}: spglib and pymatgen disagree on the number of operators")
        transform = d["og_bns_transform"] or "-"
        lines.append("\t".join([str(uni), t["bns_number"], t["og_number"], str(t["type"]),
                                str(len(ops["rotations"])), str(len(g.symmetry_ops)),
                                d["bns_label"], d["og_label"], transform]))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    write_settings(os.path.join(os.path.dirname(out), "setting_reference.txt"))


# Groups (position, BNS number) in settings of their own: an orthorhombic group with a
# cyclic axis change and with an origin shift, a type-4 group and a hexagonal one.
SETTINGS = [(546, [62, 448], "b,c,a;0,0,0"), (546, [62, 448], "a,b,c;1/4,1/4,0"),
            (12, [3, 5], "c,a,b;0,0,0"), (1500, [194, 270], "a,b,c;0,0,1/4")]


def write_settings(out):
    lines = []
    for position, bns, setting in SETTINGS:
        g = MagneticSpaceGroup(bns, setting_transformation=setting)
        for op in g.symmetry_ops:
            r = [[int(round(x)) for x in row] for row in op.rotation_matrix]
            det = int(round(np.linalg.det(np.array(r))))
            t = [float(x) % 1.0 for x in op.translation_vector]
            t = [0.0 if abs(x - 1.0) < 1e-6 else x for x in t]
            m = [[op.time_reversal * det * x for x in row] for row in r]
            lines.append("\t".join([str(position), setting, " ".join(str(x) for row in r for x in row),
                                    " ".join("%.6f" % x for x in t), " ".join(str(x) for row in m for x in row)]))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
