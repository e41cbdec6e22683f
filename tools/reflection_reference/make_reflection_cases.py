"""Reference reflection lists for the tests of the reflection utilities, computed once
with Debian's python3-cctbx and pinned in library/reflections/tests/test_hkl_utilities.cpp.

Each case is a Hall symbol, a cell, Friedel's law and a lower d-spacing limit; cctbx's
miller.build_set lists the symmetry-unique reflections (anomalous_flag = not Friedel)
with their multiplicities. The script prints them as C++ initialisers, sorted by index.

Run from the repository root:  /usr/bin/python3 tools/reflection_reference/make_reflection_cases.py
"""

import sys

from cctbx import crystal, miller

CASES = [
    # Origin choice 1 of P n n n: the inversion lies off the origin.
    ("P 2 2 -1n", (7.31, 8.53, 9.77, 90, 90, 90), False, 4.0),
    ("P 2 2 -1n", (7.31, 8.53, 9.77, 90, 90, 90), True, 4.0),
    # P -3 m 1: the asymmetric unit of the -3m1 class.
    ("-P 3 2\"", (5.0, 5.0, 7.0, 90, 90, 120), True, 2.5),
]


def main():
    for hall, cell, friedel, dmin in CASES:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol="Hall: " + hall)
        ms = miller.build_set(cs, anomalous_flag=not friedel, d_min=dmin)
        mult = ms.multiplicities().data()
        rows = sorted(zip(ms.indices(), mult))
        print("// %s, cell %s, Friedel %s, d >= %g: %d reflections" % (hall, cell, friedel, dmin, len(rows)))
        print("{" + ", ".join("{{%d, %d, %d}, %d}" % (h[0], h[1], h[2], m) for h, m in rows) + "}")


if __name__ == "__main__":
    sys.exit(main())
