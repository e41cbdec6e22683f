#!/usr/bin/python3
"""Writes the small refinements of the range-guard tests of refinement/main/tests.

Usage (from the repository root):
  /usr/bin/python3 tools/range_guards/make_range_guard_fixtures.py

Each case is a constant-wavelength neutron pattern of nickel (fcc, a = 3.524 A) with the
Thompson-Cox-Hastings pseudo-Voigt (profile code 7), and two control files: one that refines
the guarded parameter from a start inside its range ("<case>_guarded.pcr") and one that
holds it at the guard's bound by hand, code 0 ("<case>_fixed.pcr"). Files go to
refinement/main/tests/data/range_guards/:

  x_bound   the Lorentzian width of the data narrows with angle (X = -0.03, Y = 0.10), so
            the best fit with X >= 0 has X at its bound. "x_limit_guarded.pcr" refines the
            same X within box limits [0.0001, 1] instead (a limits line, Nre = 1), which
            replace the guard.
  scale     a second phase, silicon, that the data do not hold; the counting noise of the
            seed pulls its least-squares scale below zero (the script checks that it does
            by a linear fit), so the best fit has that scale at its bound.
  rejoin    the data have X = 0.05 and Y = 0.02; from a start with Y = 0.15 the second
            cycle's shift carries Y below zero, and once the other parameters have moved Y
            leaves its bound again. Its reference run ("rejoin_fixed.pcr") starts near the
            solution, where no parameter meets its bound.

The pattern sum writes out the conventions of the program's profile for constant-wavelength
neutrons, so that the program can represent the pattern up to the counting noise:

  y(x) = b(x) + sum over phases and reflections r of S m_r |F_r|^2 / (2 sin^2 t cos t) PV(x - 2t - Zero)

  - |F|^2 of the whole cell in units of 1e-12 cm squared (scattering lengths Ni 1.03,
    Si 0.41491), with the Debye-Waller factor exp(-2 B s^2), s = sin(t) / lambda; the control
    file gives the occupancy as site multiplicity / general multiplicity.
  - PV: the area-normalised pseudo-Voigt with the TCH full width H and mixing eta of the
    Gaussian width Hg^2 = U tan^2 t + V tan t + W and the Lorentzian width Hl = X tan t +
    Y / cos t; the sum takes a reflection only where |D| <= Wdt * H.
  - b(x): the polynomial sum_j B_j (x / Bkpos - 1)^j.
  - Counts: Poisson draws with a fixed seed, written in the free layout (Ins = 0).

The control files order the reflections in every cycle (Ias = 1), so that the final fit does
not depend on the widths of the first cycle, converge on shifts below 0.02 sigma, and write
the profile file with the reflection list (Prf = 3), from which the tests take the chi-square.
"""

import itertools
import math
import os
import sys

import numpy as np

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "refinement", "main", "tests", "data", "range_guards")

LN2 = math.log(2.0)
LAMBDA = 1.594
RANGE = (10.0, 0.05, 150.0)
WDT = 20.0
BKPOS = 80.0
BACKGROUND = [300.0, -40.0, 25.0, 0.0, 0.0, 0.0]
ZERO = 0.03

NICKEL = {"name": "Ni", "group": "F m -3 m", "a": 3.5240, "b": 1.03, "typ": "NI",
          "xyz": (0.0, 0.0, 0.0), "biso": 0.40, "occ": 4.0 / 192.0, "atz": 4 * 58.69,
          "kind": "fcc"}
SILICON = {"name": "Si", "group": "F d -3 m", "a": 5.4309, "b": 0.41491, "typ": "SI",
           "xyz": (0.125, 0.125, 0.125), "biso": 0.45, "occ": 8.0 / 192.0, "atz": 8 * 28.0855,
           "kind": "diamond"}


# ---------------------------------------------------------------------------
# Reflections of the two cubic phases
# ---------------------------------------------------------------------------

def cubic_reflections(ph, d_min):
    """Reflections of an fcc or diamond phase down to d_min: (d, multiplicity, |F|^2 / DW)."""
    big = int(ph["a"] / d_min) + 1
    groups = {}
    for h, k, l in itertools.product(range(-big, big + 1), repeat=3):
        if (h, k, l) == (0, 0, 0):
            continue
        n2 = h * h + k * k + l * l
        d = ph["a"] / math.sqrt(n2)
        if d < d_min:
            continue
        f = structure_factor(ph, h, k, l)
        if abs(f) < 1e-9:
            continue
        key = tuple(sorted((abs(h), abs(k), abs(l)), reverse=True))
        g = groups.setdefault(key, {"d": d, "mult": 0, "f2": abs(f) ** 2})
        g["mult"] += 1
    return sorted(groups.values(), key=lambda r: -r["d"])


def structure_factor(ph, h, k, l):
    """F of the whole cell without the Debye-Waller factor."""
    centring = [(0, 0, 0), (0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)]
    basis = [(0, 0, 0)] if ph["kind"] == "fcc" else [(0, 0, 0), (0.25, 0.25, 0.25)]
    f = 0j
    for c in centring:
        for b in basis:
            x = [c[i] + b[i] for i in range(3)]
            f += ph["b"] * np.exp(2j * math.pi * (h * x[0] + k * x[1] + l * x[2]))
    return f


# ---------------------------------------------------------------------------
# Profile
# ---------------------------------------------------------------------------

def tch(hg, hl):
    p = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3
         + 0.07842 * hg * hl ** 4 + hl ** 5)
    h = p ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3


def pseudo_voigt(delta, fwhm, eta):
    x = (delta / fwhm) ** 2
    g = 2.0 * math.sqrt(LN2 / math.pi) * np.exp(-4.0 * LN2 * x)
    lor = 2.0 / math.pi / (1.0 + 4.0 * x)
    return ((1.0 - eta) * g + eta * lor) / fwhm


def phase_pattern(ph, prof, x):
    """The Bragg intensity of one phase of scale 1 at the points x."""
    y = np.zeros_like(x)
    d_min = LAMBDA / (2.0 * math.sin(math.radians(179.0) / 2.0))
    for r in cubic_reflections(ph, d_min):
        s = LAMBDA / (2.0 * r["d"])
        if s >= 1.0:
            continue
        th = math.asin(s)
        t, c = math.tan(th), math.cos(th)
        hg = math.sqrt(prof["U"] * t * t + prof["V"] * t + prof["W"])
        hl = prof["X"] * t + prof["Y"] / c
        h, eta = tch(hg, hl)
        pos = 2.0 * math.degrees(th) + ZERO
        lo, hi = np.searchsorted(x, [pos - WDT * h, pos + WDT * h])
        if lo >= hi:
            continue
        dw = math.exp(-2.0 * ph["biso"] * (s / LAMBDA) ** 2)
        inten = r["mult"] * r["f2"] * dw / (2.0 * s * s * c)
        y[lo:hi] += inten * pseudo_voigt(x[lo:hi] - pos, h, eta)
    return y


def background(x):
    u = x / BKPOS - 1.0
    return sum(b * u ** j for j, b in enumerate(BACKGROUND))


# ---------------------------------------------------------------------------
# Control files
# ---------------------------------------------------------------------------

def code(n, mult=1.0):
    return 0.0 if n == 0 else math.copysign(10.0 * n + abs(mult), mult)


def phase_block(number, ph, scale, prof, codes):
    """The lines of a phase: `codes` maps "scale", "biso", "a", "U", "V", "W", "X", "Y" to
    parameter numbers (0 or absent: fixed)."""
    c = lambda key: code(codes.get(key, 0))
    return [
        "!-------------------------------------------------------------------------------",
        f"!  Data for PHASE number:   {number}  ==> Current R_Bragg for Pattern#  1:     0.00",
        "!-------------------------------------------------------------------------------",
        ph["name"],
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        f"   1   0   0 0.0 0.0 1.0   0   0   0   0   0{ph['atz']:14.3f}    0   7   0",
        "!",
        f"{ph['group']:<25s}<--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
        f"{ph['name']:<7s}{ph['typ']:<6s}{ph['xyz'][0]:9.5f}{ph['xyz'][1]:9.5f}{ph['xyz'][2]:9.5f}"
        f"{ph['biso']:9.4f}{ph['occ']:10.6f}   0   0   0    0",
        "                 0.00     0.00     0.00" + f"{c('biso'):9.2f}" + "     0.00",
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
        f"{scale:14.6g}   0.00000   0.00000   0.00000   0.00000   0.00000       0",
        f"{c('scale'):12.2f}        0.00        0.00        0.00        0.00        0.00",
        "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
        "".join(f"{prof[k]:11.6f}" for k in ("U", "V", "W", "X", "Y")) + "   0.000000   0.000000    0",
        "".join(f"{c(k):11.2f}" for k in ("U", "V", "W", "X", "Y")) + "       0.00       0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        f"{ph['a']:11.6f}{ph['a']:11.6f}{ph['a']:11.6f}  90.000000  90.000000  90.000000",
        f"{c('a'):11.2f}{c('a'):11.2f}{c('a'):11.2f}       0.00       0.00       0.00",
        "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L",
        "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
        "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00",
    ]


def control_file(title, phases, refined, ncy, limits=()):
    """`phases`: list of (phase, scale, profile, codes); `refined` counts the parameter
    numbers (the pattern's zero and three background terms take 1 to 4); `limits`: box
    limits (parameter number, low, high)."""
    tmin, step, tmax = RANGE
    lines = [title,
             "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
             f"   1   7{len(phases):4d}   0   0   0   0   0   0   0   1   0   0{len(limits):4d}   0   0   0   0   0",
             "!",
             "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
             "   0   0   0   0   1   0   0   0   0   3   0   0   0   0   0   0   0",
             "!",
             "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1",
             f"{LAMBDA:9.6f}{LAMBDA:9.6f}  0.00000{BKPOS:9.3f}{WDT:8.4f}  0.0000  0.0000    0.00    0.0000  0.0000",
             "!",
             "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
             f"{ncy:3d}  0.02  1.00  1.00  1.00  1.00{tmin:12.4f}{step:11.6f}{tmax:12.4f}   0.000   0.000",
             "!",
             f"{refined:8d}    !Number of refined parameters",
             "!",
             "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
             f"{0.0:9.4f}{code(1):8.2f}   0.0000    0.00   0.0000    0.00 0.000000    0.00   0",
             "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
             "".join(f"{b:12.4f}" for b in [BACKGROUND[0] * 1.1, 0, 0, 0, 0, 0]),
             "".join(f"{c:12.2f}" for c in [code(2), code(3), code(4), 0, 0, 0])]
    for i, (ph, scale, prof, codes) in enumerate(phases):
        lines += phase_block(i + 1, ph, scale, prof, codes)
    if limits:
        lines.append("! Limits for selected parameters :")
        lines += [f"{k:4d}{low:12.4f}{high:12.4f}      0.0000   0" for k, low, high in limits]
    lines += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", f"{tmin:11.3f}{tmax:13.3f}       1"]
    return "\n".join(lines) + "\n"


def write_data(path, title, counts):
    tmin, step, tmax = RANGE
    with open(path, "w") as f:
        f.write(f"! {title}: Poisson counts, made by tools/range_guards/make_range_guard_fixtures.py\n")
        f.write(f"{tmin:10.4f}{step:10.4f}{tmax:10.4f}   first, step, last 2theta\n")
        for i in range(0, len(counts), 10):
            f.write("".join(f"{int(c):8d}" for c in counts[i:i + 10]) + "\n")


# ---------------------------------------------------------------------------
# Cases
# ---------------------------------------------------------------------------

def points():
    tmin, step, tmax = RANGE
    n = int(round((tmax - tmin) / step)) + 1
    return tmin + step * np.arange(n)


NI_SCALE = 2.0
WIDTHS = {"U": 0.12, "V": -0.25, "W": 0.20}
NI_CODES = {"scale": 5, "biso": 6, "a": 7, "U": 8, "V": 9, "W": 10, "Y": 11, "X": 12}


def profile(**kw):
    p = dict(WIDTHS, X=0.0, Y=0.0)
    p.update(kw)
    return p


def write_case(name, title, counts, guarded, fixed, ncy=40):
    write_data(os.path.join(OUT, name + ".dat"), title, counts)
    for suffix, (phases, refined) in (("guarded", guarded), ("fixed", fixed)):
        with open(os.path.join(OUT, f"{name}_{suffix}.pcr"), "w") as f:
            f.write(control_file(f"{title} ({suffix})", phases, refined, ncy))


def x_bound(x):
    true = profile(X=-0.03, Y=0.10)
    y = background(x) + NI_SCALE * phase_pattern(NICKEL, true, x)
    counts = np.random.default_rng(5601).poisson(y)
    start = profile(U=0.15, X=0.01, Y=0.05)
    fixed_codes = {k: v for k, v in NI_CODES.items() if k != "X"}
    title = "Ni, neutrons: X of the best fit at its bound"
    write_case("x_bound", title, counts,
               ([(NICKEL, 1.8, start, NI_CODES)], 12),
               ([(NICKEL, 1.8, dict(start, X=0.0001), fixed_codes)], 11))
    with open(os.path.join(OUT, "x_limit_guarded.pcr"), "w") as f:
        f.write(control_file(f"{title} (box limits)", [(NICKEL, 1.8, start, NI_CODES)], 12, 40,
                             limits=[(NI_CODES["X"], 0.0001, 1.0)]))


def scale_fit(x, counts):
    """Least-squares scale of silicon, with nickel's scale and the background terms linear."""
    u = x / BKPOS - 1.0
    ni = phase_pattern(NICKEL, profile(X=0.05, Y=0.02), x)
    si = phase_pattern(SILICON, profile(X=0.05, Y=0.02), x)
    a = np.stack([ni, si, np.ones_like(x), u, u * u], axis=1)
    w = 1.0 / np.maximum(counts, 1.0)
    m = a.T @ (a * w[:, None])
    v = a.T @ (w * counts)
    sol = np.linalg.solve(m, v)
    cov = np.linalg.inv(m)
    return sol[1], math.sqrt(cov[1, 1])


def scale(x):
    true = profile(X=0.05, Y=0.02)
    y = background(x) + NI_SCALE * phase_pattern(NICKEL, true, x)
    # The first seed whose noise gives silicon a scale 2.5 sigma below zero.
    for seed in range(5602, 100000):
        counts = np.random.default_rng(seed).poisson(y)
        s, sigma = scale_fit(x, counts)
        if s < -2.5 * sigma:
            break
    print(f"scale: seed {seed}, linear least-squares silicon scale {s:.5f} +- {sigma:.5f}")
    # The Lorentzian widths stay at their true values: the case is the scale's.
    start = profile(X=0.05, Y=0.02)
    ni_codes = {k: v for k, v in NI_CODES.items() if k not in ("X", "Y")}
    title = "Ni + Si, neutrons: Si absent, its scale at its bound"
    write_case("scale", title, counts,
               ([(NICKEL, 1.8, start, ni_codes), (SILICON, 0.05, start, {"scale": 11})], 11),
               ([(NICKEL, 1.8, start, ni_codes), (SILICON, 1.0e-10, start, {})], 10))


def rejoin(x):
    true = profile(X=0.05, Y=0.02)
    y = background(x) + NI_SCALE * phase_pattern(NICKEL, true, x)
    counts = np.random.default_rng(5603).poisson(y)
    title = "Ni, neutrons: Y leaves its bound again"
    write_case("rejoin", title, counts,
               ([(NICKEL, 1.8, profile(X=0.01, Y=0.15), NI_CODES)], 12),
               ([(NICKEL, 1.8, profile(X=0.04, Y=0.03), NI_CODES)], 12))


def main():
    os.makedirs(OUT, exist_ok=True)
    x = points()
    x_bound(x)
    scale(x)
    rejoin(x)
    print(f"{len(x)} points per pattern, files in {os.path.relpath(OUT, ROOT)}")


if __name__ == "__main__":
    sys.exit(main())
