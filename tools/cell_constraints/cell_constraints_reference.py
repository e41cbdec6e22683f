#!/usr/bin/python3
"""Writes the symmetry relations of the reciprocal metric of one space group of every
crystal system and setting (monoclinic unique axes a, b and c, rhombohedral and hexagonal
axes of the trigonal groups), as cctbx derives them from the group's rotations.

Each line: the Hermann-Mauguin symbol in double quotes, the number n of independent
components, their indices (0-based in the order G11 G22 G33 G12 G13 G23), then for each of
the six components its n coefficients on the independent ones.

Usage: cell_constraints_reference.py > refinement/codes/tests/data/cell_constraints_reference.txt
"""
from cctbx import sgtbx

SYMBOLS = [
    "P -1",
    "P 1 2/m 1", "C 1 2/c 1", "P 1 21/c 1",
    "P 1 1 2/m", "B 1 1 2/b", "P 1 1 21/a",
    "P 2/m 1 1", "C 2/c 1 1",
    "P m m m", "P n m a", "F d d d:1", "I m m a",
    "P 4/m", "I 41/a:2", "P 4/m m m", "P 42/n m c:2", "I 41/a m d:1",
    "R -3:R", "R -3 m:R", "R -3 c:R",
    "R -3:H", "R -3 m:H",
    "P -3", "P -3 m 1", "P -3 1 m", "P 6/m", "P 63/m", "P 6/m m m", "P 63/m m c",
    "P m -3", "I a -3", "P m -3 m", "F m -3 m", "I a -3 d",
]


def main():
    print("# symbol, independent count, independent indices, six rows of coefficients (cctbx adp_constraints)")
    for symbol in SYMBOLS:
        group = sgtbx.space_group_info(symbol).group()
        c = group.adp_constraints()
        indep = list(c.independent_indices)
        n = len(indep)
        rows = [[0.0] * n for _ in range(6)]
        for j in range(n):
            unit = [0.0] * n
            unit[j] = 1.0
            full = c.all_params(unit)
            for i in range(6):
                rows[i][j] = full[i]
        fields = ['"%s"' % symbol, str(n)] + [str(i) for i in indep]
        for row in rows:
            fields += ["%.6f" % v for v in row]
        print(" ".join(fields))


if __name__ == "__main__":
    main()
