#!/usr/bin/python3
"""Reference values of the editor's SHELX import, from cctbx (gemmi reads no SHELX files).

For each .ins or .res file: the cell, the Hermann-Mauguin symbol of the group that the LATT
and SYMM lines generate, and per atom its label, position, the occupancy as a SHELX file and
a control file carry it (the free variables resolved; cctbx's chemical occupancy times the
site's multiplicity over the general multiplicity), and either the isotropic B (8 pi^2 U, 1.0 for a riding atom whose U is
given negative) or "aniso" with beta11 and beta22 (2 pi^2 U11 a*^2, 2 pi^2 U22 b*^2). The
table is written to stdout:

  tools/pelquin/shelx_reference.py programs/pelquin/tests/data/*.ins programs/pelquin/tests/data/*.res \
      > programs/pelquin/tests/data/shelx_reference.txt
"""
import math
import os
import sys

from cctbx import xray


def reference(path):
    structure = xray.structure.from_shelx(file=open(path))
    general = structure.space_group().order_z()
    sites = structure.site_symmetry_table()
    cell = structure.unit_cell()
    params = cell.parameters()
    recip = cell.reciprocal_parameters()
    symbol = structure.space_group_info().type().lookup_symbol()
    atoms = []
    for i, s in enumerate(structure.scatterers()):
        x, y, z = s.site
        occ = s.occupancy * sites.get(i).multiplicity() / general
        text = f"{s.label} {x:.5f} {y:.5f} {z:.5f} {occ:.5f}"
        if s.flags.use_u_aniso():
            ustar = s.u_star
            # beta_ij = 2 pi^2 U*_ij: cctbx keeps U* = U_ij a*_i a*_j.
            text += f" aniso {2 * math.pi ** 2 * ustar[0]:.7f} {2 * math.pi ** 2 * ustar[1]:.7f}"
        else:
            b = 8 * math.pi ** 2 * s.u_iso
            text += f" {b:.5f}"
        atoms.append(text)
    cells = " ".join(f"{v:.4f}" for v in params)
    return f"{os.path.basename(path)}|{cells}|{symbol}|" + ";".join(atoms)


if __name__ == "__main__":
    print("# tools/pelquin/shelx_reference.py (cctbx): file|cell|H-M|label x y z occupancy B, or aniso beta11 beta22;...")
    for p in sys.argv[1:]:
        print(reference(p))
