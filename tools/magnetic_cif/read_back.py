#!/usr/bin/python3
"""What gemmi and pymatgen read back from the magnetic CIF files the export tests pin.

For each refinement/export/tests/data/mcif/*.mcif (files written by the refinement program
and pinned by its tests): gemmi's cif.read must parse it; the line says how many data
blocks it holds and how many magnetic operations, centring translations and moments its
loops list. pymatgen's CifParser (magnetic CIF support) then builds the structure: the
line gives its number of sites, the operations it applied and the first moment it found,
in the crystal-axis components the file gives. A file pymatgen cannot read is said so.

Writes refinement/export/tests/data/mcif/read_back.txt. Run from the top of the tree:
    /usr/bin/python3 tools/magnetic_cif/read_back.py
"""
import glob
import os
import warnings

import gemmi
from pymatgen.io.cif import CifParser

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DIR = os.path.join(ROOT, "refinement", "export", "tests", "data", "mcif")


def gemmi_line(path):
    doc = gemmi.cif.read(path)
    ops = cen = moments = 0
    for block in doc:
        ops += len(block.find_values("_space_group_symop_magn_operation.xyz"))
        cen += len(block.find_values("_space_group_symop_magn_centering.xyz"))
        moments += len(block.find_values("_atom_site_moment.label"))
    return "%s gemmi blocks %d operations %d centerings %d moments %d" % (
        os.path.basename(path), len(doc), ops, cen, moments)


def pymatgen_line(path):
    name = os.path.basename(path)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            # pymatgen takes every data block for a structure: the header block
            # "data_global" of a magnetic-group file holds none, so it gets the block
            # of the structure alone.
            text = open(path).read()
            at = text.find("\ndata_\n")
            parser = CifParser.from_string(text[at + 1:] if at >= 0 else text)
            structures = parser.get_structures(primitive=False)
        except Exception as e:  # pymatgen does not read this description
            return "%s pymatgen cannot read it: %s" % (name, type(e).__name__)
    s = structures[0]
    block = list(parser.as_dict().values())[-1]
    n_ops = len(block.get("_space_group_symop_magn_operation.xyz", [])) * max(
        1, len(block.get("_space_group_symop_magn_centering.xyz", [])))
    site = next(x for x in s if "magmom" in x.properties)
    m = site.properties["magmom"].moment
    # back to components along the cell axes (pymatgen keeps them in the crystal-axis frame
    # of the file divided by the lengths of the axes times their unit vectors: get_moment_relative_to_crystal_axes)
    rel = site.properties["magmom"].get_moment_relative_to_crystal_axes(s.lattice)
    return "%s pymatgen sites %d operations %d moment %s %.3f %.3f %.3f" % (
        name, len(s), n_ops, site.specie.symbol, rel[0] + 0.0, rel[1] + 0.0, rel[2] + 0.0)


def main():
    lines = []
    for path in sorted(glob.glob(os.path.join(DIR, "*.mcif"))):
        lines.append(gemmi_line(path))
        lines.append(pymatgen_line(path))
    with open(os.path.join(DIR, "read_back.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
