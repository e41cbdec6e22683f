#!/usr/bin/python3
"""Compares the d0 of the classic table's extrapolated cells (reference 2) with the
estimate R = r1 + r2 - r1 r2 (sqrt(c1) - sqrt(c2))^2 / (c1 r1 + c2 r2) from the
Brese-O'Keeffe element parameters of python3-pymatgen. Prints every cell and the
largest difference.

    cd tools/bondvalence && /usr/bin/python3 check_extrapolated.py
"""
from math import sqrt

from pymatgen.analysis.bond_valence import BV_PARAMS
from pymatgen.core import Element

from table_data import BVS_TELLING


def element(symbol):
    e = symbol.split("+")[0].split("-")[0]
    return Element(e[0] + e[1:].lower())


def estimate(cation, anion):
    a, b = element(cation), element(anion)
    if a not in BV_PARAMS or b not in BV_PARAMS:
        return None
    r1, r2, c1, c2 = BV_PARAMS[a]["r"], BV_PARAMS[b]["r"], BV_PARAMS[a]["c"], BV_PARAMS[b]["c"]
    return r1 + r2 - r1 * r2 * (sqrt(c1) - sqrt(c2)) ** 2 / (c1 * r1 + c2 * r2)


worst, n = (0.0, ""), 0
for cation, cells in sorted(BVS_TELLING.items()):
    if cation == "NH+1":
        continue
    for anion, d0, b0, ref in cells:
        if ref != 2:
            continue
        r = estimate(cation, anion)
        if r is None:
            print("%-5s %-5s d0 %.3f  no element parameters" % (cation, anion, d0))
            continue
        n += 1
        print("%-5s %-5s d0 %.3f  estimate %.3f  difference %+.3f" % (cation, anion, d0, r, d0 - r))
        if abs(d0 - r) > abs(worst[0]):
            worst = (d0 - r, cation + " " + anion)
print("%d extrapolated cells; largest difference %+.3f (%s)" % (n, worst[0], worst[1]))
