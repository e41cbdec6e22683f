#!/usr/bin/python3
"""Complex form factors of the multipole ("MULT") and hybrid sp-orbital ("DISP") models by
direct numerical integration of their densities, F = ∫ ρ(r) exp(i Q·r) d³r.

MULT: ρ = Σ_terms R_t(r) Σ_m P_lm d_lm(Ω), R_t = z^(n+3)/(n+2)! r^n e^(-z r), z in inverse
      Bohr radii, d_lm the real harmonics scaled so that ∫|d_lm| dΩ = 2 (1 for l = 0);
      the scale is found here by quadrature, not taken from the program.
DISP: ρ = Occ |Σ_k u_k e^{iφ_k} R_p y_1k + u_s e^{iφ_s} R_s y_00|², R normalised Slater-type
      (radial < 0) or hydrogen-like (radial >= 0) functions of powers / quantum numbers np, ns.

Writes refinement/form_factors/tests/data/model_form_factors.txt, one case a line:
  MULT s2 ux uy uz n1 ... n6 slot19 ... slot50 Fre Fim
  DISP s2 ux uy uz np ns radial slot19 ... slot28 Fre Fim
"""
import math
import os
import sys
import numpy as np
from numpy.polynomial.legendre import leggauss
from scipy.special import genlaguerre, lpmv

A0 = 0.52917725
CT, WT = leggauss(40)
NPH = 80
PH = np.arange(NPH) * 2 * np.pi / NPH
GCT, GPH = np.meshgrid(CT, PH, indexing="ij")
GW = np.outer(WT, np.full(NPH, 2 * np.pi / NPH))
GST = np.sqrt(1 - GCT ** 2)


def real_harmonic(l, m, kind):
    n = math.sqrt((2 * l + 1) / (4 * math.pi) * math.factorial(l - m) / math.factorial(l + m))
    if m > 0:
        n *= math.sqrt(2.0)
    return n * lpmv(m, l, GCT) * (np.cos(m * GPH) if kind > 0 else np.sin(m * GPH))


def abs_integral(l, m, kind):
    """∫|y_lm| dΩ: |y| has kinks at its nodes, so the integral is taken between the nodes in
    cos θ (roots of the Legendre function) and in φ (where cos / sin of m φ vanish)."""
    from scipy.integrate import quad
    n = math.sqrt((2 * l + 1) / (4 * math.pi) * math.factorial(l - m) / math.factorial(l + m))
    if m > 0:
        n *= math.sqrt(2.0)
    theta = quad(lambda x: abs(lpmv(m, l, x)), -1, 1, points=list(np.polynomial.legendre.Legendre.basis(l).deriv(m).roots().real) if l > m else None,
                 limit=400, epsabs=1e-14, epsrel=1e-13)[0]
    phi = 2 * math.pi if m == 0 else 4.0  # ∫|cos m φ| = ∫|sin m φ| = 4 over a turn
    return n * theta * phi


def density_harmonic(l, m, kind):
    y = real_harmonic(l, m, kind)
    if l == 0:
        return y / math.sqrt(1 / (4 * math.pi)) / (4 * math.pi)
    return y * 2.0 / abs_integral(l, m, kind)


def transform(radial_angular, q, uq, rmax):
    """∫ Σ_t f_t(r) g_t(Ω) exp(i q r u·Ω) r² dr dΩ for (f_t, g_t) pairs."""
    xr, wr = leggauss(240)
    r = (xr + 1) * rmax / 2
    wr = wr * rmax / 2
    uq = np.asarray(uq, dtype=float) / np.linalg.norm(uq)
    cosg = GST * np.cos(GPH) * uq[0] + GST * np.sin(GPH) * uq[1] + GCT * uq[2]
    total = 0j
    for ri, wi in zip(r, wr):
        ph = np.exp(1j * q * ri * cosg)
        for f, g in radial_angular:
            fv = f(ri)
            if fv != 0:
                total += wi * ri * ri * fv * np.sum(GW * g * ph)
    return total


def multipole_case(s2, uq, ns, par):
    q = 4 * math.pi * math.sqrt(s2)
    terms = []
    # (l, first population slot, exponent slot, word)
    for l, first, zed, word in ((4, 41, 50, 6), (3, 33, 40, 5), (2, 27, 32, 4), (1, 23, 26, 3), (0, 21, 22, 2), (0, 19, 20, 1)):
        z = par[zed] / A0
        if z <= 0:
            continue
        n = ns[word - 1]
        c = z ** (n + 3) / math.factorial(n + 2)
        ang = np.zeros(GCT.shape)
        for m in range(-l, l + 1):
            ang += par[first + l + m] * density_harmonic(l, abs(m), 1 if m >= 0 else -1)
        terms.append((lambda r, c=c, n=n, z=z: c * r ** n * math.exp(-z * r), ang))
    return transform(terms, q, uq, 40.0)


def slater(n, z):
    c = (2 * z) ** (n + 1.5) / math.sqrt(math.factorial(2 * n + 2))
    return lambda r: c * r ** n * math.exp(-z * r)


def hydrogen(n, l, zeff):
    e = 2 * zeff / n / A0
    lag = genlaguerre(n - l - 1, 2 * l + 1)
    f = lambda r: math.exp(-e * r / 2) * (e * r) ** l * lag(e * r)
    xr, wr = leggauss(400)
    rmax = 80.0 * n / e + 10
    r = (xr + 1) * rmax / 2
    norm = math.sqrt(np.sum(wr * rmax / 2 * np.array([f(x) ** 2 for x in r]) * r * r))
    return lambda r: f(r) / norm


def disp_case(s2, uq, np_, ns, radial, par):
    q = 4 * math.pi * math.sqrt(s2)
    amps = np.array([par[20], par[21], par[23], par[25]])
    u = amps / np.linalg.norm(amps)
    ph = np.radians([0.0, par[22], par[24], par[26]])
    if radial < 0:
        rp, rs = slater(np_, par[27]), slater(ns, par[28])
    else:
        rp, rs = hydrogen(np_, 1, par[27]), hydrogen(ns, 0, par[28])
    yp = [real_harmonic(1, 1, 1), real_harmonic(1, 1, -1), real_harmonic(1, 0, 1)]
    y0 = real_harmonic(0, 0, 1)
    # |ψ|² = Σ_ij Re(c_i c_j*) f_i f_j g_i g_j over the four components.
    comps = [(rp, yp[0]), (rp, yp[1]), (rp, yp[2]), (rs, y0)]
    coef = u * np.exp(1j * ph)
    terms = []
    for i in range(4):
        for j in range(4):
            w = (coef[i] * np.conj(coef[j])).real
            fi, gi = comps[i]
            fj, gj = comps[j]
            terms.append((lambda r, fi=fi, fj=fj, w=w: w * fi(r) * fj(r), gi * gj))
    return par[19] * transform(terms, q, uq, 30.0)


def main():
    rng = np.random.default_rng(1984)
    lines = []
    for ns, s2 in (((0, 2, 1, 2, 3, 4), 0.02), ((1, 3, 2, 3, 4, 4), 0.1), ((2, 2, 3, 4, 4, 5), 0.3)):
        par = {k: rng.uniform(-0.5, 0.5) for k in range(19, 51)}
        for zed in (20, 22, 26, 32, 40, 50):
            par[zed] = rng.uniform(2.0, 5.0)
        uq = rng.normal(size=3)
        f = multipole_case(s2, uq, ns, par)
        lines.append("MULT %.5f " % s2 + " ".join("%.6f" % v for v in uq) + " " + " ".join(str(v) for v in ns) + " " +
                     " ".join("%.6f" % par[k] for k in range(19, 51)) + " %.10e %.10e" % (f.real, f.imag))
    for np_, ns, radial, s2 in ((2, 2, -1, 0.03), (3, 1, -1, 0.12), (2, 2, 0, 0.05), (3, 3, 1, 0.2), (2, 1, 0, 0.1)):
        par = {19: rng.uniform(0.5, 1.5)}
        for k in (20, 21, 23, 25):
            par[k] = rng.uniform(-1, 1)
        for k in (22, 24, 26):
            par[k] = rng.uniform(-180, 180)
        par[27], par[28] = (rng.uniform(2, 4), rng.uniform(2, 4)) if radial < 0 else (rng.uniform(1.5, 3), rng.uniform(1.5, 3))
        uq = rng.normal(size=3)
        f = disp_case(s2, uq, np_, ns, radial, par)
        lines.append("DISP %.5f " % s2 + " ".join("%.6f" % v for v in uq) + " %d %d %d " % (np_, ns, radial) +
                     " ".join("%.6f" % par[k] for k in range(19, 29)) + " %.10e %.10e" % (f.real, f.imag))
    out = sys.argv[1] if len(sys.argv) > 1 else "refinement/form_factors/tests/data/model_form_factors.txt"
    with open(out, "w") as fo:
        fo.write("# Written by tools/form_factors/model_form_factors.py (direct quadrature of the densities).\n")
        fo.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
