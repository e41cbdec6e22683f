#!/usr/bin/python3
"""Reference lists of the reflection generation by Laue symmetry (single-crystal
simulation), computed once with Debian's python3-cctbx and pinned in
refinement/setup/tests/data/laue_reflections.txt.

Each case is a space group with a cell, a wavelength and a 2theta range. cctbx's
miller.build_set gives the unique reflections of the Laue class (anomalous_flag False,
systematic absences left out) between the d-spacings of the range; each one is printed
as the largest of its symmetry equivalents and their Friedel mates (as a triple), with
its multiplicity, sin(theta)/lambda and 2theta. The last 2theta of a case is lowered in
steps of 0.01 degree until no reflection lies within 1e-4 (relative) of the limit.

Run from the repository root:
  /usr/bin/python3 tools/setup_reflections/make_laue_reflection_lists.py \
      > refinement/setup/tests/data/laue_reflections.txt
"""

import math
import sys

from cctbx import crystal, miller

WAVELENGTH = 0.71073
FIRST_TTH = 3.0

CASES = [
    ("P -1", (5.3, 6.4, 7.5, 82, 97, 104), 40.0),
    ("C 1 2/c 1", (9.8, 5.9, 8.2, 90, 108, 90), 40.0),
    ("P n m a", (7.6, 5.5, 5.4, 90, 90, 90), 45.0),
    ("I 41/a :2", (5.2, 5.2, 11.4, 90, 90, 90), 45.0),
    ("R -3 :H", (6.9, 6.9, 9.1, 90, 90, 120), 40.0),
    ("P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120), 70.0),
    ("I a -3 d", (12.1, 12.1, 12.1, 90, 90, 90), 30.0),
]


def d_spacing(tth):
    return WAVELENGTH / (2.0 * math.sin(math.radians(0.5 * tth)))


def largest_equivalent(group, h):
    images = miller.sym_equiv_indices(group, h)
    found = []
    for i in range(images.multiplicity(False)):
        k = images(i).h()
        found.append(tuple(k))
        found.append(tuple(-x for x in k))
    return max(found)


def clear_of_reflections(symmetry, tth):
    while True:
        d = d_spacing(tth)
        near = miller.build_set(symmetry, anomalous_flag=False, d_min=0.99 * d).d_spacings().data()
        if all(abs(x - d) > 1e-4 * d for x in near):
            return tth
        tth -= 0.01


def main():
    for symbol, cell, last in CASES:
        symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        last = clear_of_reflections(symmetry, last)
        s = miller.build_set(symmetry, anomalous_flag=False, d_min=d_spacing(last), d_max=d_spacing(FIRST_TTH))
        group = symmetry.space_group()
        rows = sorted(
            (largest_equivalent(group, h), m, 0.5 / d, t)
            for h, m, d, t in zip(s.indices(), s.multiplicities().data(), s.d_spacings().data(),
                                  s.two_theta(WAVELENGTH, deg=True).data()))
        print("case %s|%s|%.5f|%.2f|%.2f|%d" % (symbol, " ".join("%g" % x for x in cell), WAVELENGTH, FIRST_TTH,
                                                last, len(rows)))
        for h, m, stl, t in rows:
            print("%d %d %d %d %.6f %.5f" % (h[0], h[1], h[2], m, stl, t))


if __name__ == "__main__":
    sys.exit(main())
