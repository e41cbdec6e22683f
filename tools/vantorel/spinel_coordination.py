#!/usr/bin/python3
"""Pins pymatgen's coordination of the spinel MgAl2O4 of examples/vantorel/spinel_bonds.vtl.

For every Mg and Al position in the cell: the O neighbours within the distance window of the
file's CONN rules (0 to 2.2 A), and the volume of their convex hull. Writes
programs/vantorel/tests/data/spinel_coordination.txt:
  species|positions in the cell|neighbours per position|distances (A)|polyhedron volume (A^3)
Run once; the result is committed.
"""
import os

import numpy as np
from pymatgen.core import Lattice, Structure
from scipy.spatial import ConvexHull

A = 8.083154
WINDOW = 2.2


def main():
    # The file is in origin choice 2 of F d -3 m; pymatgen's table is in choice 1, 1/8 away.
    shift = 0.125
    s = Structure.from_spacegroup("Fd-3m", Lattice.cubic(A), ["Mg", "Al", "O"],
                                  [[x + shift] * 3 for x in (0.125, 0.5, 0.26248)])
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "programs", "vantorel", "tests", "data", "spinel_coordination.txt")
    with open(out, "w") as f:
        f.write("# pymatgen's neighbours of the spinel centres (tools/vantorel/spinel_coordination.py):\n")
        f.write("# species|positions|neighbours|distances|volume\n")
        for species in ("Mg", "Al"):
            sites = [site for site in s if site.specie.symbol == species]
            counts, distances, volumes = set(), set(), set()
            for site in sites:
                near = [n for n in s.get_neighbors(site, WINDOW) if n.specie.symbol == "O"]
                counts.add(len(near))
                distances.update(round(n.nn_distance, 5) for n in near)
                volumes.add(round(ConvexHull(np.array([n.coords for n in near])).volume, 5))
            assert len(counts) == 1 and len(volumes) == 1
            f.write("%s|%d|%d|%s|%s\n" % (species, len(sites), counts.pop(),
                                         " ".join("%.5f" % d for d in sorted(distances)), "%.5f" % volumes.pop()))


if __name__ == "__main__":
    main()
