#!/usr/bin/python3
"""Structures and reference formal charges of the torvane tests, from python3-pymatgen.

    /usr/bin/python3 tools/torvane/formal_charges_reference.py

Writes, for each structure of the table below, programs/torvane/tests/data/<name>.qkd and
<name>.cif (the same cell, group and atoms; the CIF file with an _atom_type_oxidation_number
loop whose rows follow the first appearance of the symbols), and
programs/torvane/tests/data/bvanalyzer_reference.txt: the charges that pymatgen's BVAnalyzer
assigns to the structure read back from the CIF file written here (CifParser), per atom of the
asymmetric unit (the mean over the atom's orbit in the cell), and per element (the mean over
every site of the element in the cell). Record layout:
  STRUCTURE name
  SITE label element mean_charge orbit_size
  ELEMENT element mean_charge
  END
Fe3O4 is the inverse spinel, Mn3O4 the tetragonal spinel (hausmannite): BVAnalyzer gives
integral charges per site (2 and 3), whose mean over the element is 8/3.
The examples/torvane files are written by the same table (PbSO4 only).
"""
import io
import os
import sys
from collections import defaultdict

from cctbx import crystal, sgtbx
from pymatgen.analysis.bond_valence import BVAnalyzer
from pymatgen.io.cif import CifParser

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "programs", "torvane", "tests", "data")
EXAMPLES = os.path.join(ROOT, "examples", "torvane")

# name, title, group (Hermann-Mauguin, as both readers take it), cell,
# atoms (label, element, x, y, z, Biso), oxidation numbers written in the CIF loop
STRUCTURES = [
    ("pbso4", "PbSO4 anglesite", "P n m a", (8.4803, 5.3989, 6.9597, 90, 90, 90),
     [("Pb", "Pb", 0.1819, 0.25, 0.1610, 1.8), ("S", "S", 0.0594, 0.25, 0.6901, 1.0),
      ("O1", "O", 0.9142, 0.25, 0.5891, 2.2), ("O2", "O", 0.1875, 0.25, 0.5492, 2.0),
      ("O3", "O", 0.0871, 0.0212, 0.8146, 1.7)], {"Pb": 2, "S": 6, "O": -2}),
    ("lifepo4", "LiFePO4 triphylite", "P n m a", (10.332, 6.010, 4.692, 90, 90, 90),
     [("Li", "Li", 0.0, 0.0, 0.0, 1.0), ("Fe", "Fe", 0.28222, 0.25, 0.97472, 0.5),
      ("P", "P", 0.09486, 0.25, 0.41820, 0.4), ("O1", "O", 0.09678, 0.25, 0.74279, 0.6),
      ("O2", "O", 0.45710, 0.25, 0.20602, 0.6), ("O3", "O", 0.16558, 0.04646, 0.28478, 0.6)],
     {"Li": 1, "Fe": 2, "P": 5, "O": -2}),
    # F d -3 m and I 41/a m d in origin choice 2 (the centre of symmetry at the origin), as the
    # library reads the plain symbols; the CIF files list the operators of that setting too.
    # Tetrahedral site 8a (Fe-O 1.889 A), octahedral 16d (2.059 A), O on 32e.
    ("fe3o4", "Fe3O4 magnetite (inverse spinel)", "F d -3 m", (8.396, 8.396, 8.396, 90, 90, 90),
     [("Fe1", "Fe", 0.125, 0.125, 0.125, 0.4), ("Fe2", "Fe", 0.5, 0.5, 0.5, 0.4),
      ("O", "O", 0.2549, 0.2549, 0.2549, 0.5)], {"Fe": 3, "O": -2}),
    # Tetrahedral Mn on 4a (Mn-O 2.040 A), octahedral Mn on 8d (4 x 1.928 and 2 x 2.287 A).
    ("mn3o4", "Mn3O4 hausmannite", "I 41/a m d", (5.765, 5.765, 9.442, 90, 90, 90),
     [("Mn1", "Mn", 0.0, 0.75, 0.125, 0.4), ("Mn2", "Mn", 0.0, 0.0, 0.5, 0.4),
      ("O", "O", 0.0, 0.4716, 0.2584, 0.5)], {"Mn": 3, "O": -2}),
]


def setting(group):
    """cctbx's group of the symbol, in origin choice 2 where the symbol has two."""
    try:
        return sgtbx.space_group_info(group + " :2")
    except RuntimeError:
        return sgtbx.space_group_info(group)


def qkd_text(title, group, cell, atoms):
    """The QKD file; its occupancies are site multiplicity / general multiplicity (from cctbx)."""
    info = setting(group)
    symmetry = crystal.symmetry(unit_cell=cell, space_group_info=info)
    general = info.group().order_z()
    out = ["TITLE " + title, "CELL " + " ".join("%g" % v for v in cell), "SPGR " + group]
    for lab, el, x, y, z, b in atoms:
        mult = symmetry.special_position_settings().site_symmetry((x, y, z)).multiplicity()
        out.append("ATOM %-4s %-3s %9.5f %9.5f %9.5f %6.3f %.6f" % (lab, el, x, y, z, b, mult / general))
    return "\n".join(out) + "\n"


def cif_text(name, group, cell, atoms, oxidation):
    out = ["data_" + name]
    for tag, v in zip(("length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"), cell):
        out.append("_cell_%s %g" % (tag, v))
    out.append("_symmetry_space_group_name_H-M '%s'" % group)
    out += ["loop_", "_symmetry_equiv_pos_as_xyz"] + [op.as_xyz() for op in setting(group).group().all_ops()]
    out += ["loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
            "_atom_site_fract_z", "_atom_site_occupancy", "_atom_site_B_iso_or_equiv"]
    for lab, el, x, y, z, b in atoms:
        out.append("%s %s %.5f %.5f %.5f 1 %.3f" % (lab, el, x, y, z, b))
    out += ["loop_", "_atom_type_symbol", "_atom_type_oxidation_number"]
    seen = []
    for _, el, *_rest in atoms:
        if el not in seen:
            seen.append(el)
    for el in seen:
        out.append("%s %d" % (el, oxidation[el]))
    return "\n".join(out) + "\n"


def Same_Place(u, v):
    return all(abs(((a - b + 0.5) % 1.0) - 0.5) < 1e-4 for a, b in zip(u, v))


def reference(name, group, cell, cif, atoms):
    s = CifParser(io.StringIO(cif), occupancy_tolerance=1.0).get_structures(primitive=False)[0]
    valences = BVAnalyzer().get_valences(s)
    lines = ["STRUCTURE " + name]
    for lab, el, x, y, z, _ in atoms:
        # The orbit of the atom: the sites of its element that the group makes of it.
        one = CifParser(io.StringIO(cif_text(name, group, cell, [(lab, el, x, y, z, 0.0)], {el: 0})),
                        occupancy_tolerance=1.0).get_structures(primitive=False)[0]
        orbit = [v for site, v in zip(s, valences)
                 if site.specie.symbol == el and any(Same_Place(site.frac_coords, o.frac_coords) for o in one)]
        lines.append("SITE %s %s %.6f %d" % (lab, el, sum(orbit) / len(orbit), len(orbit)))
    per_element = defaultdict(list)
    for site, v in zip(s, valences):
        per_element[site.specie.symbol].append(v)
    seen = []
    for _, el, *_rest in atoms:
        if el not in seen:
            seen.append(el)
    for el in seen:
        lines.append("ELEMENT %s %.6f" % (el, sum(per_element[el]) / len(per_element[el])))
    lines.append("END")
    return lines


def main():
    os.makedirs(DATA, exist_ok=True)
    ref = ["# bvanalyzer_reference.txt: written by tools/torvane/formal_charges_reference.py; do not edit"]
    for name, title, group, cell, atoms, oxidation in STRUCTURES:
        qkd = qkd_text(title, group, cell, atoms)
        cif = cif_text(name, group, cell, atoms, oxidation)
        with open(os.path.join(DATA, name + ".qkd"), "w") as f:
            f.write(qkd)
        with open(os.path.join(DATA, name + ".cif"), "w") as f:
            f.write(cif)
        ref += reference(name, group, cell, cif, atoms)
        if name == "pbso4":
            os.makedirs(os.path.join(EXAMPLES, "cif"), exist_ok=True)
            with open(os.path.join(EXAMPLES, "pbso4.qkd"), "w") as f:
                f.write(qkd)
            with open(os.path.join(EXAMPLES, "cif", "anglesite.cif"), "w") as f:
                f.write(cif_text("anglesite", group, cell, atoms, oxidation))
    with open(os.path.join(DATA, "bvanalyzer_reference.txt"), "w") as f:
        f.write("\n".join(ref) + "\n")
    print("\n".join(ref))


if __name__ == "__main__":
    sys.exit(main())
