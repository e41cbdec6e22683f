#!/usr/bin/python3
"""Reference unit-cell contents of the atom-coordinate file tests.

Writes OUTPUT_FILE (refinement/export/tests/data/atom_coordinates_cctbx.txt): for a few
structures (primitive and centred lattices, a centre at the origin and away from it, atoms
on special positions) the sites that python3-cctbx's expand_to_p1 gives, each coordinate
reduced to [0, 1). F d -3 m and P n n n are given in their first origin choice, with the
centre away from the origin, by Hall symbols. The tests compare them with the positions of the .atm file written with
the completion of the cell content (|Jdi| = 2).
"""
import sys

from cctbx import crystal, xray

STRUCTURES = [
    ("p21c", "P 21/c", (5.1, 6.2, 7.3, 90, 101.5, 90),
     [("Fe1", (0.1234, 0.3121, 0.2210)), ("O1", (0.0, 0.0, 0.0)), ("O2", (0.5, 0.0, 0.5))]),
    ("c2c", "C 2/c", (9.1, 8.2, 5.3, 90, 105.0, 90),
     [("Si1", (0.3012, 0.0871, 0.2290)), ("O1", (0.0, 0.1930, 0.25)), ("O2", (0.25, 0.25, 0.0))]),
    ("p212121", "P 21 21 21", (5.0, 6.0, 7.0, 90, 90, 90),
     [("C1", (0.1, 0.2, 0.3)), ("N1", (0.0, 0.0, 0.0))]),
    ("fd3m", "Hall: F 4d 2 3 -1d", (8.4, 8.4, 8.4, 90, 90, 90),
     [("Mg1", (0.0, 0.0, 0.0)), ("Al1", (0.625, 0.625, 0.625)), ("O1", (0.387, 0.387, 0.387))]),
    ("pnnn", "Hall: P 2 2 -1n", (6.0, 6.5, 7.0, 90, 90, 90),
     [("Cu1", (0.11, 0.23, 0.37)), ("O1", (0.0, 0.0, 0.0))]),
]


def reduce(x):
    r = x - int(x // 1)
    return 0.0 if r >= 0.99999 else r


def main(path):
    with open(path, "w") as out:
        out.write("# Unit-cell contents from python3-cctbx expand_to_p1; written by\n")
        out.write("# tools/atom_coordinates/make_fixture.py. Do not edit.\n")
        for name, symbol, cell, atoms in STRUCTURES:
            cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
            scatterers = [xray.scatterer(label=l, site=s, u=0.01) for l, s in atoms]
            xs = xray.structure(crystal_symmetry=cs, scatterers=xray.flex.xray_scatterer(scatterers))
            p1 = xs.expand_to_p1()
            ours = symbol
            out.write("structure %s\ngroup %s\n" % (name, ours))
            for l, s in atoms:
                out.write("atom %s %.6f %.6f %.6f\n" % ((l,) + s))
            for sc in p1.scatterers():
                x = [reduce(v) for v in sc.site]
                out.write("site %s %.6f %.6f %.6f\n" % (sc.label, x[0], x[1], x[2]))


if __name__ == "__main__":
    main(sys.argv[1])
