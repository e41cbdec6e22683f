#!/usr/bin/python3
"""A magnetic CIF file with an atom a few 1e-6 off a special position (Mn near the centre of
symmetry at 0,1/2,1/2 of P-1, no multiplicity column) and the number of positions in the
cell that pymatgen and gemmi give each atom of it, pinned for the tests of the magnetic CIF
reader.

pymatgen: CifParser(...).get_structures(primitive=False), sites counted per label species.
gemmi: the operators of the file's magnetic operator loop (the time inversion dropped) name
the space group, and get_all_unit_cell_sites() lists the positions.

Usage: /usr/bin/python3 tools/magnetic_cif_reference/atom_just_off_its_site.py OUT
       (OUT library/magnetic/tests/data)
writes OUT/atom_just_off_its_site.mcif and OUT/atom_just_off_its_site_reference.txt, one line per atom:
  LABEL PYMATGEN_COUNT GEMMI_COUNT
"""
import collections
import pathlib
import sys
import warnings

import gemmi
from pymatgen.io.cif import CifParser

MCIF = """# An atom 5e-6 off the centre of symmetry at 0,1/2,1/2 of P-1, in a file without a
# multiplicity column; written by tools/magnetic_cif_reference/atom_just_off_its_site.py.
data_atom_just_off_its_site
_space_group_magn.number_BNS  2.4
_space_group_magn.name_BNS  "P -1"
_cell_length_a   5.0
_cell_length_b   6.0
_cell_length_c   7.0
_cell_angle_alpha 90.0
_cell_angle_beta  95.0
_cell_angle_gamma 90.0

loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
1 x,y,z,+1
2 -x,-y,-z,+1

loop_
_space_group_symop_magn_centering.id
_space_group_symop_magn_centering.xyz
1 x,y,z,+1

loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
Mn1 Mn 0.000005 0.500006 0.500001 1.0
O1  O  0.21000  0.13000  0.32000  1.0

loop_
_atom_site_moment.label
_atom_site_moment.crystalaxis_x
_atom_site_moment.crystalaxis_y
_atom_site_moment.crystalaxis_z
Mn1 0.0 0.0 4.2
"""

LABELS = {"Mn": "Mn1", "O": "O1"}


def pymatgen_counts(path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        structure = CifParser(str(path)).get_structures(primitive=False)[0]
    return collections.Counter(LABELS[site.specie.symbol] for site in structure)


def gemmi_counts(path):
    block = gemmi.cif.read(str(path))[0]
    ops = [row[0].rsplit(",", 1)[0] for row in block.find(["_space_group_symop_magn_operation.xyz"])]
    group = gemmi.find_spacegroup_by_ops(gemmi.GroupOps([gemmi.Op(op) for op in ops]))
    structure = gemmi.make_small_structure_from_block(block)
    structure.spacegroup_hm = group.xhm()
    structure.setup_cell_images()
    return collections.Counter(site.label for site in structure.get_all_unit_cell_sites())


def main(out):
    out = pathlib.Path(out)
    mcif = out / "atom_just_off_its_site.mcif"
    mcif.write_text(MCIF)
    pm, gm = pymatgen_counts(mcif), gemmi_counts(mcif)
    lines = ["# Positions in the cell of each atom of atom_just_off_its_site.mcif: label, pymatgen, gemmi.",
             "# Made by tools/magnetic_cif_reference/atom_just_off_its_site.py; do not edit."]
    for label in ("Mn1", "O1"):
        lines.append(f"{label} {pm[label]} {gm[label]}")
    (out / "atom_just_off_its_site_reference.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
