#!/usr/bin/python3
"""Writes the reference structure factors of phases with stored contributions.

Usage: /usr/bin/python3 make_stored_fixture.py OUTPUT_FILE

A phase whose reflections carry stored A and B (a partial structure read from a file,
Irf = 3 or -4) adds them to the F of its atoms. For two structures with anomalous
scatterers (acentric, one of them on a centred lattice) Debian's python3-cctbx computes
by direct summation F(h) and F(-h) of all atoms, and F(h) of a part of them without
anomalous scattering: that part is the stored contribution, written per reflection as
"stored h k l re im" after the reflection, and its atoms are not listed. The layout is
otherwise that of make_fixture.py, whose conventions hold.

Writes OUTPUT_FILE (refinement/structure_factors/tests/data/stored_contributions_cctbx.txt).
"""

import sys

from make_fixture import write_fixture


def structures():
    """(name, HM symbol, cctbx symbol, cell, radiation, atoms, stored atoms); rows as in make_fixture."""
    yield ("p212121_stored", "P 21 21 21", "P 21 21 21", (6.1, 7.7, 9.3, 90, 90, 90), "xray", [
        ("Fe1", "Fe", (0.1111, 0.2323, 0.3535), 0.50, None, 1.0, -1.134, 3.197),
        ("Mn1", "Mn", (0.4141, 0.0707, 0.1919), None, (0.0081, 0.0064, 0.0052, -0.0011, 0.0006, 0.0013), 0.75, -0.568, 2.808),
    ], [
        ("O1", "O", (0.2727, 0.4848, 0.6262), 0.90, None, 1.0, 0.0, 0.0),
        ("O2", "O", (0.8181, 0.6767, 0.9393), 1.10, None, 0.5, 0.0, 0.0),
        ("C1", "C", (0.6061, 0.1515, 0.7373), 1.30, None, 1.0, 0.0, 0.0),
    ])
    yield ("c2_stored", "C 1 2 1", "C 1 2 1", (9.2, 5.3, 7.1, 90, 101.3, 90), "xray", [
        ("Fe1", "Fe", (0.1357, 0.2468, 0.3579), 0.45, None, 1.0, -1.134, 3.197),
    ], [
        ("O1", "O", (0.3141, 0.5926, 0.5358), 0.80, None, 1.0, 0.0, 0.0),
        ("O2", "O", (0.0, 0.1234, 0.5), 0.70, None, 1.0, 0.0, 0.0),
    ])


def main(out_path):
    write_fixture(out_path, 20190524,
                  ["# Reference structure factors with stored contributions from python3-cctbx direct summation;",
                   "# written by tools/structure_factors/make_stored_fixture.py. Do not edit."],
                  structures())


if __name__ == "__main__":
    main(sys.argv[1])
