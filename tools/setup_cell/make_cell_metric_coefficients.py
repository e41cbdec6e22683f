#!/usr/bin/python3
"""Reference metric coefficients for the tests of the run set-up's conversion of cell
limits, computed once with Debian's python3-cctbx and pinned in
refinement/setup/tests/data/cell_metric_coefficients.txt.

For each cell of the table, cctbx's uctbx.unit_cell gives the reciprocal metrical matrix
(a*^2, b*^2, c*^2, a*.b*, a*.c*, b*.c*); the file holds the six coefficients of
1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k that the refinement keeps in its
internal cell slots, in the slot order A, B, C, D, E, F (D = 2 b*.c*, E = 2 a*.c*,
F = 2 a*.b*), after the cell a, b, c, alpha, beta, gamma.

Run from the repository root:
  /usr/bin/python3 tools/setup_cell/make_cell_metric_coefficients.py \
      > refinement/setup/tests/data/cell_metric_coefficients.txt
"""

from cctbx import uctbx

CELLS = [
    (5.0, 5.0, 5.0, 90.0, 90.0, 90.0),
    (5.2, 5.2, 5.2, 90.0, 90.0, 90.0),
    (4.1, 4.1, 7.3, 90.0, 90.0, 90.0),
    (3.2, 3.2, 5.1, 90.0, 90.0, 120.0),
    (5.1, 6.2, 7.3, 90.0, 103.5, 90.0),
    (5.1, 6.2, 7.3, 90.0, 110.0, 90.0),
    (5.1, 6.2, 7.3, 90.0, 90.0, 95.0),
    (4.1, 5.3, 6.7, 81.0, 97.5, 113.2),
    (6.0, 6.0, 6.0, 75.0, 75.0, 75.0),
    (10.5, 12.25, 8.75, 92.5, 88.0, 104.25),
]


def main():
    print("# a b c alpha beta gamma | A B C D E F of 1/d^2 (cctbx reciprocal metrical matrix)")
    for cell in CELLS:
        g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()
        a2, b2, c2, ab, ac, bc = g
        coef = (a2, b2, c2, 2.0 * bc, 2.0 * ac, 2.0 * ab)
        print(" ".join("%.6f" % v for v in cell) + " | " + " ".join("%.9e" % v for v in coef))


if __name__ == "__main__":
    main()
