#!/usr/bin/python3
"""Reads the SHELX instruction files that the export tests pin
(refinement/export/tests/data/*.ins) with Debian's python3-cctbx and checks them against
the structures that the tests set up: cell, space group (every operator), sites,
chemical occupancies and displacement parameters. The occupancies of the refinement
program are site fractions (occupancy times site multiplicity over the general
multiplicity); cctbx gives chemical occupancies. Anisotropic betas are converted to
U(cif) here with cctbx's adptbx, independently of the writer.

Run from the repository root:
  /usr/bin/python3 tools/structure_export/check_shelx_ins.py
Prints one line per file and "N passed, N failed".
"""

import math
import os
import sys

from cctbx import adptbx, crystal, sgtbx, uctbx, xray

DATA = os.path.join("refinement", "export", "tests", "data")

# (label, element, x, y, z, Biso, site fraction, betas or None): as the tests store them.
PBSO4 = dict(
    file="pbso4.ins", group="P n m a", cell=(8.48, 5.398, 6.958, 90, 90, 90),
    atoms=[("PB", "Pb", 0.1875, 0.25, 0.1671, 1.30, 0.5, None),
           ("S", "S", 0.0654, 0.25, 0.6845, 0.35, 0.5, None),
           ("O1", "O", 0.9076, 0.25, 0.5958, 2.00, 0.5, None),
           ("O2", "O", 0.1936, 0.25, 0.5431, 1.50, 0.5, None),
           ("O3", "O", 0.0812, 0.0271, 0.8090, 1.30, 1.0, (0.0040, 0.0080, 0.0050, 0.0004, -0.0003, 0.0002))])
CHALCOPYRITE = dict(
    file="chalcopyrite.ins", group="I -4 2 d", cell=(5.289, 5.289, 10.423, 90, 90, 90),
    atoms=[("CU", "Cu", 0.0, 0.0, 0.0, 0.9, 0.25, None),
           ("FE", "Fe", 0.0, 0.0, 0.5, 0.6, 0.25, None),
           ("S", "S", 0.2574, 0.25, 0.125, 0.7, 0.5, None)])
NAMES = ["H", "He", "Li", "Be", "B", "C", "N", "O", "F", "Ne", "Na", "Mg", "Al", "Si", "P", "S", "Cl"]
MANY = dict(
    file="many_elements.ins", group="P -1", cell=(5, 6, 7, 80, 85, 95),
    atoms=[("A%d" % (i + 1), NAMES[i], 0.01 * (i + 1), 0.3, 0.4, 1.0, 0.0 if i == 0 else 1.0, None)
           for i in range(17)])
USER = dict(
    file="user_centring.ins", group="C 1 2/m 1", cell=(9, 5, 6, 90, 105, 90),
    atoms=[("SI", "Si", 0.1, 0.0, 0.3, 0.5, 0.5, None)])


def check(case):
    problems = []
    with open(os.path.join(DATA, case["file"])) as f:
        xs = xray.structure.from_shelx(file=f, strictly_shelxl=False)
    expected_cell = uctbx.unit_cell(case["cell"])
    if not xs.unit_cell().is_similar_to(expected_cell, 1e-4, 1e-3):
        problems.append("cell %s" % (xs.unit_cell(),))
    group = sgtbx.space_group_info(case["group"]).group()
    if xs.space_group() != group:
        problems.append("group %s" % xs.space_group_info())
    symmetry = crystal.symmetry(expected_cell, space_group=group)
    scatterers = xs.scatterers()
    if len(scatterers) != len(case["atoms"]):
        problems.append("%d atoms" % len(scatterers))
    for sc, (label, element, x, y, z, b, fraction, betas) in zip(scatterers, case["atoms"]):
        if sc.label.upper() != label.upper() or sc.scattering_type != element:
            problems.append("%s/%s" % (sc.label, sc.scattering_type))
        if max(abs(a - e) for a, e in zip(sc.site, (x, y, z))) > 1e-5:
            problems.append("%s site %s" % (label, sc.site))
        site = symmetry.special_position_settings().site_symmetry((x, y, z))
        occupancy = fraction * len(group) / site.multiplicity()
        if abs(sc.occupancy - occupancy) > 1e-4:
            problems.append("%s occupancy %g, expected %g" % (label, sc.occupancy, occupancy))
        if betas is None:
            if abs(sc.u_iso - b / (8 * math.pi ** 2)) > 1e-5:
                problems.append("%s Uiso %g" % (label, sc.u_iso))
        else:
            b11, b22, b33, b12, b13, b23 = betas
            u_star = adptbx.beta_as_u_star((b11, b22, b33, b12, b13, b23))
            u_cif = adptbx.u_star_as_u_cif(expected_cell, u_star)
            got = adptbx.u_star_as_u_cif(xs.unit_cell(), sc.u_star)
            if max(abs(a - e) for a, e in zip(got, u_cif)) > 1e-5:
                problems.append("%s U %s, expected %s" % (label, got, u_cif))
    return problems


def main():
    passed = failed = 0
    for case in (PBSO4, CHALCOPYRITE, MANY, USER):
        problems = check(case)
        print(case["file"], "agrees" if not problems else "DIFFERS: " + "; ".join(problems))
        passed += not problems
        failed += bool(problems)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
