#!/usr/bin/python3
"""CIF files that hold one structure in the layouts CIF allows and that a reading line by
line gets wrong, and gemmi's reading of each one.

    make_traps.py OUT_DIR

Each file is the same block of baryte-like BaSO4 in P n m a (a = 8.4803), with one trap: a
data name in a comment or in a text field (which must not be read), a value on the line
after its name or in a text field, two or three items on one line, the symmetry loop or the
atom-site loop on one line, a "#" comment after a value, a comment between a name and its
value, a "data_" line inside a text field, a data name inside a quoted value (in single,
double and, as CIF 2.0 writes one on one line, triple quotes). Beside them, p3m1_skewed.cif: a structure in
P -3 m 1 as cctbx writes it in the setting (-a-b+1/12,a+c-1/4,b-1/12), whose threefold axis
lies along a+b+c of a hexagonal lattice. OUT_DIR/cctbx_reference.txt holds, one line a
file, what cctbx's CIF reader (iotbx.cif of Debian's python3-cctbx) reads:

    FILE|a b c alpha beta gamma|symmetry operators|sites|label x y z of the first site
"""
import os
import sys

import iotbx.cif
from cctbx import crystal, sgtbx, xray
from cctbx.array_family import flex

BASE = [
    "data_trap",
    "_cell_length_a 8.4803",
    "_cell_length_b 5.3980",
    "_cell_length_c 6.9540",
    "_cell_angle_alpha 90",
    "_cell_angle_beta 90",
    "_cell_angle_gamma 90",
    "_symmetry_space_group_name_H-M 'P n m a'",
    "loop_",
    "_atom_site_label",
    "_atom_site_fract_x",
    "_atom_site_fract_y",
    "_atom_site_fract_z",
    "Ba1 0.1841 0.25 0.1580",
    "O1 0.0812 0.0294 0.8140",
]
OPS = ["x,y,z", "-x+1/2,-y,z+1/2", "-x,y+1/2,-z", "x+1/2,-y+1/2,-z+1/2", "-x,-y,-z", "x+1/2,y,-z+1/2",
       "x,-y+1/2,z", "-x+1/2,y+1/2,z+1/2"]


def replace(old, new):
    """The base block with the line `old` replaced by the lines `new`."""
    k = BASE.index(old)
    return BASE[:k] + new + BASE[k + 1:]


def insert_after(old, new):
    k = BASE.index(old)
    return BASE[:k + 1] + new + BASE[k + 1:]


def without(*olds):
    return [l for l in BASE if l not in olds]


CELL_A = "_cell_length_a 8.4803"
HM = "_symmetry_space_group_name_H-M 'P n m a'"
SITES = BASE[BASE.index("loop_"):]

CASES = {
    "name_in_comment": insert_after("data_trap", ["#_cell_length_a 99.9999"]),
    "symbol_in_comment": insert_after("data_trap", ["# was _symmetry_space_group_name_H-M 'P 1'"]),
    "name_in_trailing_comment": ["data_trap", "_cell_length_c 6.9540 # not _cell_length_a 99.9999"] +
                                without("data_trap", "_cell_length_c 6.9540"),
    "name_in_title_field": insert_after("data_trap", ["_publ_section_title", ";", "_cell_length_a 99.9999", ";"]),
    "symbol_in_text_field": insert_after("data_trap", ["_publ_section_comment", ";",
                                                      "_symmetry_space_group_name_H-M 'P 1'",
                                                      "_symmetry_space_group_name_Hall 'P 1'", ";"]),
    "block_in_text_field": insert_after("data_trap", ["_publ_section_comment", ";", "data_other",
                                                     "_cell_length_a 99.9999", ";"]),
    "comment_after_value": replace(CELL_A, ["_cell_length_a 8.4803 # 99.9999 in the first report"]),
    "symbol_on_next_line": replace(HM, ["_symmetry_space_group_name_H-M", "'P n m a'"]),
    "comment_before_value": replace(HM, ["_symmetry_space_group_name_H-M", "# the group of the room-temperature phase",
                                         "'P n m a'"]),
    "cell_on_next_lines": replace(CELL_A, ["_cell_length_a", "", "8.4803"]),
    "cell_in_text_field": replace(CELL_A, ["_cell_length_a", ";", "8.4803", ";"]),
    "symbol_in_its_text_field": replace(HM, ["_symmetry_space_group_name_H-M", ";", "P n m a", ";"]),
    "two_items_on_a_line": [l for l in replace(CELL_A, ["_cell_length_a 8.4803 _cell_length_b 5.3980"])
                            if l != "_cell_length_b 5.3980"],
    "three_items_on_a_line": [l for l in replace("_cell_angle_alpha 90",
                                                 ["_cell_angle_alpha 90 _cell_angle_beta 90 _cell_angle_gamma 90"])
                              if l not in ("_cell_angle_beta 90", "_cell_angle_gamma 90")],
    "symmetry_loop_on_a_line": replace(HM, ["loop_ _symmetry_equiv_pos_as_xyz " + " ".join("'%s'" % o for o in OPS)]),
    "site_loop_on_a_line": BASE[:BASE.index("loop_")] + [" ".join(SITES)],
    "name_in_single_quotes": insert_after("data_trap", ["_publ_section_comment '_cell_length_b 77.7 old'"]),
    "name_in_double_quotes": insert_after("data_trap", ['_publ_section_comment "_cell_length_b 77.7 old"']),
    "name_in_triple_quotes": insert_after("data_trap", ["_publ_section_comment \'\'\'_cell_length_b 77.7 old\'\'\'"]),
    "name_after_a_quoted_value": replace(CELL_A, ["_journal_name_full 'x _cell_length_b y' _cell_length_a 8.4803"]),
    "symbol_in_quotes_before_it": insert_after("data_trap", ['_publ_section_comment "_symmetry_space_group_name_H-M \'P 1\'"']),
    "hall_after_a_commented_symbol": replace(HM, ["# _symmetry_space_group_name_H-M 'P 1'",
                                                  "_symmetry_space_group_name_Hall '-P 2ac 2n'"]),
}


def reading(path):
    structures = iotbx.cif.reader(file_path=path).build_crystal_structures()
    (xs,) = structures.values()
    cell = " ".join("%.4f" % v for v in xs.unit_cell().parameters())
    first = xs.scatterers()[0]
    site = "%s %.4f %.4f %.4f" % ((first.label,) + tuple(first.site))
    return "%s|%s|%d|%d|%s" % (os.path.basename(path), cell, xs.space_group().order_z(), xs.scatterers().size(), site)


def write_skewed_p3m1(path):
    symmetry = crystal.symmetry(unit_cell=(4.0, 4.0, 6.0, 90, 90, 120), space_group_symbol="P -3 m 1")
    sites = flex.xray_scatterer([xray.scatterer("Mg1", site=(0, 0, 0), u=0.01),
                                 xray.scatterer("O1", site=(1 / 3, 2 / 3, 0.23), u=0.01)])
    structure = xray.structure(crystal_symmetry=symmetry, scatterers=sites)
    skewed = structure.change_basis(sgtbx.change_of_basis_op("-a-b+1/12,a+c-1/4,b-1/12"))
    with open(path, "w") as f:
        skewed.as_cif_simple(out=f)


def main(out):
    os.makedirs(out, exist_ok=True)
    write_skewed_p3m1(os.path.join(out, "p3m1_skewed.cif"))
    rows = [reading(os.path.join(out, "p3m1_skewed.cif"))]
    for name, lines in sorted(CASES.items()):
        path = os.path.join(out, name + ".cif")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        rows.append(reading(path))
    with open(os.path.join(out, "cctbx_reference.txt"), "w") as f:
        f.write("# tools/cif_traps/make_traps.py (cctbx): file|cell|operators|sites|first site\n")
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
