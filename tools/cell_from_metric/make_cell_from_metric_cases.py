#!/usr/bin/python3
"""Writes the reference cells and standard deviations of refined metric coefficients.

Usage (from the repository root):
  /usr/bin/python3 tools/cell_from_metric/make_cell_from_metric_cases.py

The refinement describes the cell of a phase by the six coefficients of
1/d^2 = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k, i.e. the reciprocal metric tensor
g*11 = A, g*22 = B, g*33 = C, g*23 = D/2, g*13 = E/2, g*12 = F/2. For each case this script
takes the coefficients, their parameter numbers and multipliers and a covariance matrix of
the refined parameters (the inverted normal matrix), and computes with cctbx.uctbx the
direct cell (the reciprocal of the unit cell whose metrical matrix is g*) and the standard
deviations of a, b, c, alpha, beta, gamma, propagated from the covariance of the
coefficients (multiplier_i multiplier_j RJAC(n_i, n_j)) through the Jacobian of the cctbx
conversion by central differences. An angle whose cross coefficient is not refined is
taken as not refined: its standard deviation is written as 0.

Output: refinement/results/tests/data/cell_from_metric_cases.txt
"""

import math
import os

from cctbx import uctbx

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "refinement", "results", "tests", "data", "cell_from_metric_cases.txt")


def coefficients(cell):
    """The six coefficients of a direct cell (a, b, c, alpha, beta, gamma)."""
    g = uctbx.unit_cell(cell).reciprocal_metrical_matrix()  # g11 g22 g33 g12 g13 g23
    coef = [g[0], g[1], g[2], 2 * g[5], 2 * g[4], 2 * g[3]]
    return [0.0 if abs(v) < 1e-12 else v for v in coef]  # cross terms of right angles exactly 0


def direct_cell(coef):
    a, b, c, d, e, f = coef
    return uctbx.unit_cell(metrical_matrix=(a, b, c, f / 2, e / 2, d / 2)).reciprocal().parameters()


def covariance(codes, mults, rjac):
    cov = [[0.0] * 6 for _ in range(6)]
    for i in range(6):
        for j in range(6):
            if codes[i] and codes[j]:
                cov[i][j] = mults[i] * mults[j] * rjac[codes[i] - 1][codes[j] - 1]
    return cov


def sigmas(coef, cov, codes):
    jac = [[0.0] * 6 for _ in range(6)]
    for q in range(6):
        h = 1e-6 * max(abs(coef[q]), max(abs(c) for c in coef[:3]))
        up, down = list(coef), list(coef)
        up[q] += h
        down[q] -= h
        cu, cd = direct_cell(up), direct_cell(down)
        for p in range(6):
            jac[p][q] = (cu[p] - cd[p]) / (2 * h)
    out = []
    for p in range(6):
        v = sum(jac[p][i] * cov[i][j] * jac[p][j] for i in range(6) for j in range(6))
        out.append(math.sqrt(max(v, 0.0)))
    for n in range(3):
        if codes[3 + n] == 0:
            out[3 + n] = 0.0
    return out


def correlated(n, scale, seed):
    """A positive-definite n x n matrix with correlations, entries of size `scale`."""
    m = [[math.sin(seed + 1.7 * i + 2.3 * j * j) for j in range(n)] for i in range(n)]
    c = [[scale * (sum(m[i][k] * m[j][k] for k in range(n)) + (n if i == j else 0.0)) / n for j in range(n)]
         for i in range(n)]
    return c


def cases():
    out = []
    # Triclinic, every coefficient its own parameter, correlated errors.
    tri = [5.1, 6.3, 7.2, 84.0, 97.0, 103.0]
    out.append(("triclinic", coefficients(tri), [1, 2, 3, 4, 5, 6], [1.0] * 6, correlated(6, 1e-9, 0.3)))
    # Triclinic with the coefficients on scattered parameters and negative multipliers.
    tri2 = [9.87, 10.31, 11.02, 101.5, 77.2, 118.9]
    out.append(("triclinic_scattered", coefficients(tri2), [3, 1, 4, 2, 6, 5], [1.0, -1.0, 1.0, -1.0, 1.0, 1.0],
                correlated(6, 4e-11, 1.1)))
    # Monoclinic (unique axis b), obtuse beta: A, B, C, E refined, D and F fixed at 0.
    mono = [12.34, 4.56, 7.89, 90.0, 112.5, 90.0]
    out.append(("monoclinic_obtuse", coefficients(mono), [1, 2, 3, 0, 4, 0], [1.0] * 6, correlated(4, 2e-10, 2.0)))
    # Orthorhombic with D, E, F refined about 0: the right angles still carry deviations.
    ortho = [8.48, 5.40, 6.96, 90.0, 90.0, 90.0]
    out.append(("orthorhombic_free_angles", coefficients(ortho), [1, 2, 3, 4, 5, 6], [1.0] * 6,
                correlated(6, 3e-10, 0.7)))
    # Orthorhombic with only A, B, C refined.
    out.append(("orthorhombic", coefficients(ortho), [1, 2, 3, 0, 0, 0], [1.0] * 6, correlated(3, 3e-10, 0.9)))
    # Hexagonal: A = B = F on one parameter, C on another.
    hexa = [4.7592, 4.7592, 12.9916, 90.0, 90.0, 120.0]
    out.append(("hexagonal", coefficients(hexa), [1, 1, 2, 0, 0, 1], [1.0] * 6, correlated(2, 1e-10, 0.2)))
    # Cubic: A = B = C on one parameter.
    out.append(("cubic", coefficients([5.4309] * 3 + [90.0] * 3), [1, 1, 1, 0, 0, 0], [1.0] * 6,
                [[2.5e-11]]))
    # Rhombohedral axes, alpha = beta = gamma = 57 degrees, on two parameters.
    rho = [5.13, 5.13, 5.13, 57.0, 57.0, 57.0]
    out.append(("rhombohedral", coefficients(rho), [1, 1, 1, 2, 2, 2], [1.0] * 6, correlated(2, 1e-10, 1.3)))
    return out


def main():
    with open(OUT, "w") as f:
        f.write("# Cells and standard deviations from refined metric coefficients, by cctbx.uctbx\n")
        f.write("# (tools/cell_from_metric/make_cell_from_metric_cases.py). Per case: its name; the six\n")
        f.write("# coefficients A..F; their parameter numbers; their multipliers; the number n of\n")
        f.write("# refined parameters and n rows of their covariance RJAC; the cell; its deviations.\n")
        for name, coef, codes, mults, rjac in cases():
            cell = direct_cell(coef)
            sig = sigmas(coef, covariance(codes, mults, rjac), codes)
            f.write(f"case {name}\n")
            f.write("coef " + " ".join(f"{v:.10e}" for v in coef) + "\n")
            f.write("code " + " ".join(str(c) for c in codes) + "\n")
            f.write("mult " + " ".join(f"{m:g}" for m in mults) + "\n")
            f.write(f"rjac {len(rjac)}\n")
            for row in rjac:
                f.write(" ".join(f"{v:.10e}" for v in row) + "\n")
            f.write("cell " + " ".join(f"{v:.10f}" for v in cell) + "\n")
            f.write("sigma " + " ".join(f"{v:.6e}" for v in sig) + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    main()
