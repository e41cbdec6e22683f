#!/usr/bin/python3
"""Form factors of single orbitals (p, d, f) by direct numerical integration of the density.

F(Q) = ∫ R²(r) |ψ(Ω)|² exp(i Q·r) d³r with ψ = Σ_k u_k e^{iφ_k} y_k(Ω), u the normalised
amplitudes, y_k the real harmonics of order l (Condon-Shortley phase, orthonormal) in the
component order of the models (m = l cos, m = l sin, ..., m = 1 cos, m = 1 sin, m = 0),
R a normalised Slater-type or hydrogen-like radial function. The integral is a product
quadrature in r, cos θ and φ; nothing of the harmonic expansion enters.

Writes refinement/form_factors/tests/data/orbital_form_factors.txt, one case a line:
  l radial zeff Q ux uy uz  A_1 ... A_{2l+1}  Phi_2 ... Phi_{2l+1}  F
radial < 0 is a Slater-type function r^|radial| e^(-zeff r), radial > l the hydrogen-like
function with n = radial and effective charge zeff.
"""
import math
import sys
import numpy as np
from numpy.polynomial.legendre import leggauss
from scipy.special import genlaguerre, lpmv

A0 = 0.52917725


def real_harmonic(l, m, kind, ct, ph):
    n = math.sqrt((2 * l + 1) / (4 * math.pi) * math.factorial(l - m) / math.factorial(l + m))
    if m > 0:
        n *= math.sqrt(2.0)
    p = lpmv(m, l, ct)
    return n * p * (np.cos(m * ph) if kind > 0 else np.sin(m * ph))


def components(l):
    out = []
    for m in range(l, 0, -1):
        out += [(m, 1), (m, -1)]
    return out + [(0, 1)]


def radial_density(l, radial, zeff, r):
    if radial < 0:
        d = r ** (2 * -radial) * np.exp(-2 * zeff * r)
    else:
        e = 2 * zeff / radial / A0
        d = (np.exp(-e * r / 2) * (e * r) ** l * genlaguerre(radial - l - 1, 2 * l + 1)(e * r)) ** 2
    return d


def form_factor(l, radial, zeff, q, uq, amps, phases):
    xr, wr = leggauss(300)
    rmax = 30.0 if radial < 0 else 60.0 * radial / (2 * zeff / radial / A0)
    r = (xr + 1) * rmax / 2
    wr = wr * rmax / 2
    rd = radial_density(l, radial, zeff, r)
    rd /= np.sum(wr * rd * r * r)
    ct, wt = leggauss(48)
    nph = 96
    ph = np.arange(nph) * 2 * np.pi / nph
    CT, PH = np.meshgrid(ct, ph, indexing="ij")
    W = np.outer(wt, np.full(nph, 2 * np.pi / nph))
    a = np.array(amps, dtype=float)
    u = a / np.linalg.norm(a)
    p = np.radians(np.array([0.0] + list(phases)))
    psi = np.zeros(CT.shape, dtype=complex)
    for k, (m, kind) in enumerate(components(l)):
        psi += u[k] * np.exp(1j * p[k]) * real_harmonic(l, m, kind, CT, PH)
    dens = np.abs(psi) ** 2
    st = np.sqrt(1 - CT ** 2)
    uq = np.array(uq, dtype=float)
    uq /= np.linalg.norm(uq)
    cosg = st * np.cos(PH) * uq[0] + st * np.sin(PH) * uq[1] + CT * uq[2]
    total = 0.0
    for ri, wi, di in zip(r, wr, rd):
        total += wi * di * ri * ri * np.sum(W * dens * np.cos(q * ri * cosg))
    return total


def main():
    rng = np.random.default_rng(84)
    cases = [(1, -2, 3.0), (1, 3, 2.5), (2, -3, 4.0), (2, 3, 3.0), (2, 4, 4.5), (3, -4, 5.0), (3, 4, 6.0)]
    lines = []
    for l, radial, zeff in cases:
        for q in (0.5, 2.0, 5.0, 9.0):
            uq = rng.normal(size=3)
            amps = rng.uniform(-1, 1, size=2 * l + 1)
            phases = rng.uniform(-200, 200, size=2 * l)
            f = form_factor(l, radial, zeff, q, uq, amps, phases)
            vals = [l, radial] + ["%.4f" % zeff, "%.4f" % q] + ["%.6f" % v for v in uq] + \
                   ["%.6f" % v for v in amps] + ["%.4f" % v for v in phases] + ["%.10e" % f]
            lines.append(" ".join(str(v) for v in vals))
    out = sys.argv[1] if len(sys.argv) > 1 else "refinement/form_factors/tests/data/orbital_form_factors.txt"
    with open(out, "w") as f:
        f.write("# Written by tools/form_factors/orbital_form_factors.py (direct quadrature of the density).\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
