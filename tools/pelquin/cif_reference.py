#!/usr/bin/python3
"""Reference values of the editor's CIF import, from gemmi and pymatgen.

For each CIF file: the cell, the Hermann-Mauguin symbol, and per site its label, position
and the occupancy as a control file carries it (the CIF occupancy times the site's
multiplicity over the general multiplicity of the group). gemmi gives the cell, the group
and the sites; pymatgen expands the structure to the whole cell, and the number of its sites at
the images of a position is that position's multiplicity. Both must agree; the table is written to stdout:

  tools/pelquin/cif_reference.py examples/builder/nacl.cif programs/pelquin/tests/data/*.cif \
      > programs/pelquin/tests/data/cif_reference.txt
"""
import os
import sys
import warnings

import gemmi
from pymatgen.io.cif import CifParser


def reference(path):
    small = gemmi.read_small_structure(path)
    group = small.find_spacegroup()
    general = len(group.operations())
    cell = small.cell
    parser = CifParser(path, occupancy_tolerance=1.0)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        structure = parser.get_structures(primitive=False)[0]
    placed = [tuple(round(c % 1.0, 4) % 1.0 for c in site.frac_coords) for site in structure.sites]
    sites = []
    for s in small.sites:
        images = set()
        for op in group.operations():
            v = op.apply_to_xyz([s.fract.x, s.fract.y, s.fract.z])
            images.add(tuple(round((c % 1.0) % 1.0, 4) % 1.0 for c in v))
        mult = sum(1 for q in placed if q in images)
        if len(images) != mult:
            raise SystemExit(f"{path}: {s.label}: gemmi gives {len(images)} images, pymatgen {mult}")
        sites.append(f"{s.label} {s.fract.x:.5f} {s.fract.y:.5f} {s.fract.z:.5f} {s.occ * mult / general:.5f}")
    lattice = structure.lattice
    for mine, theirs in zip((cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma), lattice.parameters):
        if abs(mine - theirs) > 1e-4:
            raise SystemExit(f"{path}: gemmi and pymatgen differ on the cell")
    name = os.path.basename(path)
    cells = " ".join(f"{v:.4f}" for v in (cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma))
    return f"{name}|{cells}|{group.hm}|" + ";".join(sites)


if __name__ == "__main__":
    print("# tools/pelquin/cif_reference.py (gemmi %s and pymatgen): file|cell|H-M|label x y z occupancy;..." %
          gemmi.__version__)
    for p in sys.argv[1:]:
        print(reference(p))
