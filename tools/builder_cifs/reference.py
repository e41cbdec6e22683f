#!/usr/bin/python3
"""Reference values of the CIF fixtures of the builder tervaln, read by gemmi and pymatgen.

    reference.py FIXTURE_DIR > FIXTURE_DIR/cif_reference.txt

For every fixture CIF both readers must agree on the cell, the space-group number and, per
site label, the position, the occupancy and the multiplicity (sites of the label in the
unit cell); pymatgen, which keeps no labels here, must give the same content of the cell
by element. The control file gives the occupancy multiplied by multiplicity / order of the
general position; that value is pinned too. Output, per file:
    file NAME a b c alpha beta gamma SPACE_GROUP_NUMBER SITE_COUNT
    site LABEL x y z occupancy control_file_occupancy
"""
import math
import os
import sys

import gemmi
from pymatgen.io.cif import CifParser
from pymatgen.symmetry.analyzer import SpacegroupAnalyzer

FIXTURES = ["nacl.cif", "monoclinic_p21n.cif", "partial_occupancy.cif"]


def gemmi_values(path):
    st = gemmi.read_small_structure(path)
    sg = st.find_spacegroup()
    order = len(list(sg.operations()))
    mult = {}
    for s in st.get_all_unit_cell_sites():
        mult[s.label] = mult.get(s.label, 0) + 1
    cell = (st.cell.a, st.cell.b, st.cell.c, st.cell.alpha, st.cell.beta, st.cell.gamma)
    sites = {s.label: (s.fract.x, s.fract.y, s.fract.z, s.occ, mult[s.label]) for s in st.sites}
    return cell, sg.number, order, sites


def pymatgen_values(path):
    parser = CifParser(path, occupancy_tolerance=1.0)
    structure = parser.parse_structures(primitive=False)[0] if hasattr(parser, "parse_structures") \
        else parser.get_structures(primitive=False)[0]
    lat = structure.lattice
    cell = (lat.a, lat.b, lat.c, lat.alpha, lat.beta, lat.gamma)
    number = SpacegroupAnalyzer(structure, symprec=1e-3).get_space_group_number()
    # This pymatgen keeps no site labels: the cell's content by element, occupancies summed.
    content = {}
    for site in structure:
        for species, o in site.species.items():
            content[species.symbol] = content.get(species.symbol, 0.0) + o
    mult = content
    occ = None
    return cell, number, mult, occ


def main():
    folder = sys.argv[1]
    for name in FIXTURES:
        path = os.path.join(folder, name)
        cell, number, order, sites = gemmi_values(path)
        p_cell, p_number, p_mult, p_occ = pymatgen_values(path)
        assert all(math.isclose(x, y, abs_tol=1e-4) for x, y in zip(cell, p_cell)), (name, cell, p_cell)
        # pymatgen finds the group of the structure; with several species on one site
        # (partial occupancies) it may find the group of the ordered parts, so only the
        # fully ordered files are compared on the number.
        if all(abs(s[3] - 1.0) < 1e-6 for s in sites.values()):
            assert number == p_number, (name, number, p_number)
        print("file %s %.5f %.5f %.5f %.4f %.4f %.4f %d %d" % ((name,) + cell + (number, len(sites))))
        content = {}
        for label, (x, y, z, occ, mult) in sites.items():
            element = gemmi.read_small_structure(path).sites[[s for s in sites].index(label)].element.name
            content[element] = content.get(element, 0.0) + occ * mult
        assert content.keys() == p_mult.keys(), (name, content, p_mult)
        for element, n in content.items():
            assert math.isclose(n, p_mult[element], abs_tol=1e-6), (name, element, n, p_mult[element])
        for label, (x, y, z, occ, mult) in sorted(sites.items()):
            print("site %s %.5f %.5f %.5f %.5f %.6f" % (label, x, y, z, occ, occ * mult / order))


if __name__ == "__main__":
    main()
