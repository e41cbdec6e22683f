#!/usr/bin/python3
"""Radial integrals <jL>(Q) of hydrogen-like and Slater-type densities by direct quadrature.

Writes refinement/form_factors/tests/data/radial_integrals.txt: one line per case,
  H n l Zeff Q  j0 j2 j4 j6  dj0 dj2 dj4 dj6     (derivatives with respect to Zeff)
  S n zeta Q    j0 j2 j4 j6  dj0 dj2 dj4 dj6     (derivatives with respect to zeta)
The radial functions are normalised by quadrature, not by a closed form, and the
derivatives are central differences of the quadrature, so nothing of the closed forms
used by the program enters the reference values.
"""
import math
import sys
from scipy.integrate import quad
from scipy.special import genlaguerre, spherical_jn

A0 = 0.52917725


def hydrogen_density(n, l, z):
    e = 2.0 * z / n / A0
    lag = genlaguerre(n - l - 1, 2 * l + 1)

    def r2(r):
        rho = e * r
        return (math.exp(-rho / 2) * rho ** l * lag(rho)) ** 2
    rmax = 80.0 * n / e + 40.0
    norm = quad(lambda r: r2(r) * r * r, 0, rmax, limit=400, epsabs=0, epsrel=1e-13)[0]
    return (lambda r: r2(r) / norm), rmax


def slater_density(n, zeta):
    def d(r):
        return r ** (2 * n) * math.exp(-2 * zeta * r)
    rmax = (2 * n + 60.0) / zeta
    norm = quad(lambda r: d(r) * r * r, 0, rmax, limit=400, epsabs=0, epsrel=1e-13)[0]
    return (lambda r: d(r) / norm), rmax


def integrals(density, rmax, q):
    out = []
    for L in (0, 2, 4, 6):
        v = quad(lambda r: density(r) * spherical_jn(L, q * r) * r * r, 0, rmax,
                 limit=800, epsabs=1e-14, epsrel=1e-12)[0]
        out.append(v)
    return out


def with_derivative(make, par, q):
    d, rmax = make(par)
    j = integrals(d, rmax, q)
    h = 1e-4 * par
    dp, rp = make(par + h)
    dm, rm = make(par - h)
    jp = integrals(dp, rp, q)
    jm = integrals(dm, rm, q)
    return j, [(a - b) / (2 * h) for a, b in zip(jp, jm)]


def main():
    lines = []
    hydrogen = [(2, 0, 1.5), (2, 1, 2.0), (3, 2, 3.0), (4, 1, 2.5), (4, 2, 4.0), (5, 2, 5.0),
                (4, 3, 6.0), (5, 3, 7.0), (6, 3, 8.0), (7, 0, 6.0), (7, 2, 7.5), (7, 6, 9.0)]
    for n, l, z in hydrogen:
        for q in (0.0, 1.0, 3.0, 6.0, 10.0):
            j, dj = with_derivative(lambda zz: hydrogen_density(n, l, zz), z, q)
            lines.append("H %d %d %.4f %.4f " % (n, l, z, q) + " ".join("%.10e" % v for v in j + dj))
    slater = [(1, 2.0), (2, 3.5), (3, 4.0), (4, 5.5), (5, 6.0), (6, 7.0), (7, 8.0)]
    for n, zeta in slater:
        for q in (0.0, 1.0, 3.0, 6.0, 10.0):
            j, dj = with_derivative(lambda zz: slater_density(n, zz), zeta, q)
            lines.append("S %d %.4f %.4f " % (n, zeta, q) + " ".join("%.10e" % v for v in j + dj))
    out = sys.argv[1] if len(sys.argv) > 1 else "refinement/form_factors/tests/data/radial_integrals.txt"
    with open(out, "w") as f:
        f.write("# Written by tools/form_factors/radial_integrals.py (scipy quad with spherical_jn).\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
