#!/usr/bin/python3
"""Writes the reference of the plotting program's reflection generator: for a table of
cells and space groups (all seven crystal systems, centred and primitive, with and
without systematic absences), the reflections that cctbx lists between two 2theta limits
(one index of each form, its d-spacing and multiplicity), the number and crystal system
that spglib gives the same symbol, and for the face-centred cubic cell of the bundled
scan the positions of its reflections in 2theta, time of flight (dtt2 not 0), d, Q and s.

    /usr/bin/python3 tools/zorvek/make_hklgen_reference.py programs/zorvek/tests/data/hklgen_cctbx.ref
"""
import math
import sys

import spglib
from cctbx import crystal, miller

WAVELENGTH = 1.54056
TTH_MIN, TTH_MAX = 10.0, 80.0
DTT1, DTT2 = 6000.0, -3.5

CASES = [
    ("P -1", (5.1, 6.2, 7.3, 80.0, 95.0, 105.0)),
    ("P 21/c", (5.5, 7.0, 8.1, 90.0, 105.0, 90.0)),
    ("C 2/c", (9.8, 8.9, 5.3, 90.0, 106.0, 90.0)),
    ("P n m a", (5.7, 7.1, 5.2, 90.0, 90.0, 90.0)),
    ("F d d d", (8.2, 9.9, 11.3, 90.0, 90.0, 90.0)),
    ("P 4/m m m", (3.9, 3.9, 5.1, 90.0, 90.0, 90.0)),
    ("I 41/a m d", (3.8, 3.8, 9.5, 90.0, 90.0, 90.0)),
    ("P -3 m 1", (4.1, 4.1, 6.3, 90.0, 90.0, 120.0)),
    ("R -3 m", (4.9, 4.9, 13.9, 90.0, 90.0, 120.0)),
    ("P 63/m m c", (3.2, 3.2, 5.2, 90.0, 90.0, 120.0)),
    ("P m -3 m", (4.1, 4.1, 4.1, 90.0, 90.0, 90.0)),
    ("I a -3", (9.4, 9.4, 9.4, 90.0, 90.0, 90.0)),
    ("F m -3 m", (5.64, 5.64, 5.64, 90.0, 90.0, 90.0)),
]
SYSTEMS = [(2, "Triclinic"), (15, "Monoclinic"), (74, "Orthorhombic"), (142, "Tetragonal"), (167, "Trigonal"),
           (194, "Hexagonal"), (230, "Cubic")]


def system_of(number):
    for last, name in SYSTEMS:
        if number <= last:
            return name
    return "?"


def spglib_group(symbol):
    wanted = symbol.replace(" ", "")
    for hall in range(1, 531):
        t = spglib.get_spacegroup_type(hall)
        names = (t["international_short"], t["international_full"], t["international"])
        if wanted in (n.replace(" ", "").replace("_", "") for n in names):
            return t["number"]
    raise SystemExit("spglib knows no group " + symbol)


def reflections(symbol, cell):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    d_min = WAVELENGTH / (2.0 * math.sin(math.radians(TTH_MAX / 2.0)))
    d_max = WAVELENGTH / (2.0 * math.sin(math.radians(TTH_MIN / 2.0)))
    ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min, d_max=d_max).remove_systematic_absences()
    rows = zip(ms.indices(), ms.d_spacings().data(), ms.multiplicities().data())
    return sorted(rows, key=lambda r: (-r[1], r[0]))


def main(path):
    with open(path, "w") as f:
        f.write("# reflections of the generator's reference cells, from cctbx miller sets and spglib\n")
        f.write("# wavelength %.5f 2theta %.1f %.1f dtt1 %.1f dtt2 %.2f\n" % (WAVELENGTH, TTH_MIN, TTH_MAX, DTT1, DTT2))
        for symbol, cell in CASES:
            number = spglib_group(symbol)
            rows = reflections(symbol, cell)
            f.write("group %s|%d|%s|%s|%d\n" % (symbol, number, system_of(number),
                                                " ".join("%.4f" % v for v in cell), len(rows)))
            for (h, k, l), d, m in rows:
                f.write("%4d %4d %4d %12.6f %4d\n" % (h, k, l, d, m))
        # Positions of the scan's cell in every X space, by d from cctbx.
        symbol, cell = CASES[-1]
        f.write("spaces %s\n" % symbol)
        for (h, k, l), d, m in reflections(symbol, cell):
            s = 1.0 / (2.0 * d)
            tth = 2.0 * math.degrees(math.asin(WAVELENGTH * s))
            tof = DTT1 * d + DTT2 * d * d
            f.write("%4d %4d %4d %12.6f %12.6f %14.4f %12.6f %12.6f\n" % (h, k, l, d, tth, tof, 4.0 * math.pi * s,
                                                                        2.0 * s))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "programs/zorvek/tests/data/hklgen_cctbx.ref")
