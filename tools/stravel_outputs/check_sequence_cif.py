"""Reads the CIF file that stravel writes for a layer sequence (pinned as
programs/stravel/tests/data/sequence_svl.cif by the test that writes it, with
STRAVEL_REGENERATE_FIXTURES=1) with Debian's python3-gemmi and python3-cctbx, checks that
both read the same cell and atoms, and pins what they read in
programs/stravel/tests/data/sequence_cif_reference.txt: the cell, then one line per atom
(label and fractional x, y, z) in the order of the file.

Run from the repository root:
    /usr/bin/python3 tools/stravel_outputs/check_sequence_cif.py
"""

import sys

import gemmi
import iotbx.cif

DATA = "programs/stravel/tests/data/"


def main():
    path = DATA + "sequence_svl.cif"
    small = gemmi.read_small_structure(path)
    g_cell = [small.cell.a, small.cell.b, small.cell.c, small.cell.alpha, small.cell.beta, small.cell.gamma]
    g_atoms = [(s.label, (s.fract.x, s.fract.y, s.fract.z)) for s in small.sites]

    structures = iotbx.cif.reader(file_path=path).build_crystal_structures()
    if len(structures) != 1:
        sys.exit("cctbx finds %d structures" % len(structures))
    xs = list(structures.values())[0]
    c_cell = list(xs.unit_cell().parameters())
    c_atoms = [(s.label, tuple(s.site)) for s in xs.scatterers()]
    if xs.space_group().order_z() != 1:
        sys.exit("the group is not P 1")

    if len(g_atoms) != len(c_atoms):
        sys.exit("gemmi reads %d atoms, cctbx %d" % (len(g_atoms), len(c_atoms)))
    for a, b in zip(g_cell, c_cell):
        if abs(a - b) > 1e-6:
            sys.exit("the cells differ: %s and %s" % (g_cell, c_cell))
    for (la, xa), (lb, xb) in zip(g_atoms, c_atoms):
        if la != lb or max(abs(u - v) for u, v in zip(xa, xb)) > 1e-6:
            sys.exit("the atoms differ: %s %s and %s %s" % (la, xa, lb, xb))

    with open(DATA + "sequence_cif_reference.txt", "w") as out:
        out.write("# cell and atoms of sequence_svl.cif as gemmi and cctbx read them\n")
        out.write(" ".join("%.5f" % v for v in g_cell) + "\n")
        out.write("%d\n" % len(g_atoms))
        for label, x in g_atoms:
            out.write("%s %.6f %.6f %.6f\n" % (label, x[0], x[1], x[2]))


if __name__ == "__main__":
    sys.exit(main())
