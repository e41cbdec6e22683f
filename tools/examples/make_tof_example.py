#!/usr/bin/python3
"""Writes the time-of-flight example of examples/ with an independent calculation.

Usage (from the repository root):
  /usr/bin/python3 tools/examples/make_tof_example.py

It writes, in examples/spinel_tof_neutron/:
  spinel.pcr         the control file, starting from a perturbed model
  spinel.dat         the simulated pattern (Poisson counts, X-Y-sigma layout)
  true_values.json   every parameter the pattern was made with, and the starting values
  README.md          what the example is, how to run it, and the true values
and refinement/examples_check/tests/data/spinel_tof_neutron_true.pcr, the same control
file holding the true model.

The structure factors come from Debian's python3-cctbx with the 1992 Neutron News
scattering lengths, as for the constant-wavelength examples (tools/examples/make_examples.py,
whose structure and control-file helpers this script shares). The profile is written out
here in full from the published time-of-flight peak shape: back-to-back exponentials
convolved with a pseudo-Voigt,

  y(t) = b(t) + sum over reflections r of S * m_r * L_r * |F_r|^2 * Omega(t - T_r)

  - T_r = Zero + Dtt1 d + Dtt2 d^2 (microseconds), d the d-spacing of the reflection.
  - L_r = (2 sin theta_B) d^4 / 2: the geometric factor of a time-of-flight bank at Bragg
    angle theta_B (the constant factors of the incident spectrum are absorbed by the scale;
    the spectrum itself is taken as flat).
  - Gaussian variance sigma^2 = Sig-0 + Sig-1 d^2 + Sig-2 d^4, Lorentzian FWHM
    gamma = Gam-0 + Gam-1 d + Gam-2 d^2; total FWHM H and mixing eta by the
    Thompson-Cox-Hastings formulas from HG = sqrt(8 ln 2 sigma^2) and gamma.
  - Rise alpha = alph0 + alph1 / d and decay beta = beta0 + beta1 / d^4.
  - Omega = (1 - eta) G + eta L with N = alpha beta / (2 (alpha + beta)) and s^2 = H^2 / (8 ln 2):
      G = N [exp(u) erfc(y) + exp(v) erfc(z)],
        u = alpha (alpha s^2 + 2 D) / 2, y = (alpha s^2 + D) / sqrt(2 s^2),
        v = beta (beta s^2 - 2 D) / 2,   z = (beta s^2 - D) / sqrt(2 s^2);
      L = -(2 N / pi) [Im(exp(p) E1(p)) + Im(exp(q) E1(q))],
        p = alpha D + i alpha H / 2, q = -beta D + i beta H / 2,
    with D = t - T_r (scipy's erfcx and exp1 evaluate the pieces).
  - Background: the 6-term polynomial b(t) = sum_j B_j (t / Bkpos - 1)^j.
  - Counts: Poisson draws of y(t) with a fixed seed; the data carry sigma = sqrt(counts).
"""

import json
import math
import os
import sys

import numpy as np
from cctbx import miller
from scipy.special import erfc, erfcx, exp1

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_examples as mk  # noqa: E402  (structure and control-file helpers)

ROOT = mk.ROOT
LN2 = math.log(2.0)

EXAMPLE = {
    "name": "spinel_tof_neutron",
    "job": "spinel",
    "title": "MgAl2O4 (spinel), time-of-flight neutrons, bank at 145 degrees, simulated",
    "radiation": "neutron",
    "range": [4000.0, 4.0, 19800.0],  # microseconds: d from 0.533 to 2.64 angstrom
    "wdt": 8.0,
    "bank": 145.0,
    "dtt1": 7500.0, "dtt2": -1.5, "zero": 4.5,
    "bkpos": 10000.0, "background": [150.0, -40.0, 35.0, -10.0, 0.0, 0.0],
    "seed": 20261219,
    "phase": {
        "name": "MgAl2O4", "group": "F d -3 m", "cctbx_group": "F d -3 m :2",
        "cell": [8.0831, 8.0831, 8.0831, 90, 90, 90],
        "scale": 9.0,
        "sig2": 0.0, "sig1": 60.0, "sig0": 0.0,
        "gam2": 0.0, "gam1": 3.0, "gam0": 0.0,
        "alph0": 0.0, "alph1": 0.065, "beta0": 0.031, "beta1": 0.0055,
        "atoms": [
            ("Mg", "MG", 0.125, 0.125, 0.125, 0.45, 1.0, None),
            ("Al", "AL", 0.5, 0.5, 0.5, 0.38, 1.0, None),
            ("O", "O", 0.26250, 0.26250, 0.26250, 0.55, 1.0, None),
        ],
        "atz": 8 * 142.27,
    },
}

# The starting model of the control file: the true one moved by these amounts.
PERTURB = {"scale": 0.8, "cell": 1.0005, "xyz": 0.004, "biso": 0.3, "sig1": 1.4, "gam1": 0.6, "zero": -4.5}


def tch(hg, hl):
    """Thompson-Cox-Hastings total FWHM and mixing."""
    h = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3
         + 0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
    q = hl / h
    return h, 1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3


def exp_erfc(u, y):
    """exp(u) erfc(y) without overflow: exp(u - y^2) erfcx(y) where y >= 0."""
    yp = np.maximum(y, 0.0)
    return np.where(y >= 0.0, np.exp(u - yp * yp) * erfcx(yp), np.exp(np.minimum(u, 700.0)) * erfc(np.minimum(y, 0.0)))


def back_to_back_pseudo_voigt(dt, alpha, beta, h, eta):
    """The published back-to-back exponential peak convolved with a pseudo-Voigt."""
    n = alpha * beta / (2.0 * (alpha + beta))
    s2 = h * h / (8.0 * LN2)
    rs = math.sqrt(2.0 * s2)
    y = (alpha * s2 + dt) / rs
    z = (beta * s2 - dt) / rs
    u = 0.5 * alpha * (alpha * s2 + 2.0 * dt)
    v = 0.5 * beta * (beta * s2 - 2.0 * dt)
    g = n * (exp_erfc(u, y) + exp_erfc(v, z))
    p = alpha * dt + 1j * alpha * h / 2.0
    q = -beta * dt + 1j * beta * h / 2.0
    lor = -(2.0 * n / math.pi) * (np.imag(np.exp(p) * exp1(p)) + np.imag(np.exp(q) * exp1(q)))
    return (1.0 - eta) * g + eta * lor


def d_min_of_program(ex):
    """The shortest d-spacing the program's list holds: a margin below the first point."""
    r = ex["range"][0] / ex["dtt1"]
    return r - (0.05 if r < 0.5 else 0.08 if r < 0.6 else 0.1 if r < 0.7 else 0.15)


def reflections(xs, d_min, d_max):
    ms = miller.build_set(crystal_symmetry=xs, anomalous_flag=False, d_min=d_min)
    ms = ms.select(~ms.sys_absent_flags().data())
    xs.scattering_type_registry(table="neutron")
    f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    out = []
    for h, fc, m, d in zip(ms.indices(), f.data(), ms.multiplicities().data(), ms.d_spacings().data()):
        if d > d_max:
            continue
        out.append({"hkl": mk.canonical(h, xs.space_group()), "mult": int(m), "d": d,
                    "f2": abs(fc) ** 2 * mk.NEUTRON_LENGTH_UNIT ** 2})
    out.sort(key=lambda r: r["d"])
    return out


def position(ex, d):
    return ex["zero"] + ex["dtt1"] * d + ex["dtt2"] * d * d


def calculate(ex, ph, refl, t):
    bkg = np.zeros_like(t)
    y = t / ex["bkpos"] - 1.0
    for j, b in enumerate(ex["background"]):
        bkg += b * y ** j
    bragg = np.zeros_like(t)
    two_sin = 2.0 * math.sin(math.radians(ex["bank"] / 2.0))
    for r in refl:
        d = r["d"]
        pos = position(ex, d)
        sig2 = ph["sig0"] + ph["sig1"] * d * d + ph["sig2"] * d ** 4
        gam = ph["gam0"] + ph["gam1"] * d + ph["gam2"] * d * d
        h, eta = tch(math.sqrt(8.0 * LN2 * sig2), gam)
        alpha = ph["alph0"] + ph["alph1"] / d
        beta = ph["beta0"] + ph["beta1"] / d ** 4
        lo, hi = np.searchsorted(t, [pos - ex["wdt"] * (h + 1.3862944 / alpha), pos + ex["wdt"] * (h + 1.3862944 / beta)])
        if lo >= hi:
            continue
        lp = 0.5 * two_sin * d ** 4
        bragg[lo:hi] += ph["scale"] * r["mult"] * lp * r["f2"] * back_to_back_pseudo_voigt(t[lo:hi] - pos, alpha, beta, h, eta)
    return bkg, bragg


def control_file(ex, model, atoms):
    codes = mk.Codes()
    tmin, step, tmax = ex["range"]
    ph = ex["phase"]
    lines = [ex["title"],
             "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
             f"{-1:4d}{9:4d}{1:4d}{0:4d}" + "".join(f"{0:4d}" for _ in range(11)) + f"{1:4d}" + "".join(f"{0:4d}" for _ in range(3)),
             "!",
             "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
             f"{0:4d}{0:4d}{1:4d}{0:4d}{1:4d}{0:4d}{0:4d}{0:4d}{0:4d}{3:4d}{10:4d}" + "".join(f"{0:4d}" for _ in range(6)),
             "!",
             "!   Bkpos     Wdt  Iabscor -> Patt#  1",
             f"{ex['bkpos']:10.3f}{ex['wdt']:8.4f}{0:5d}",
             "!",
             "!NCY  Eps  R_at  R_an  R_pr  R_gl     Tof-min      Step     Tof-max    PSD    Sent0",
             f"{20:3d}{0.1:6.2f}{1.0:6.2f}{1.0:6.2f}{1.0:6.2f}{1.0:6.2f}{tmin:12.4f}{step:11.6f}{tmax:12.4f}"
             f"{0.0:8.3f}{0.0:8.3f}",
             "!"]
    zero_code = codes.word(codes.new())
    bkg_codes = [codes.word(codes.new()) for _ in range(4)] + [0.0, 0.0]
    body = ["!  Zero    Code    Dtt1    Code    Dtt2    Code  2ThBank   Code MORE ->Patt# 1",
            f"{model['zero']:9.4f}{zero_code:8.2f}{ex['dtt1']:10.3f}{0.0:8.2f}{ex['dtt2']:9.4f}{0.0:8.2f}"
            f"{ex['bank']:9.3f}{0.0:8.2f}{0:4d}",
            "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
            "".join(f"{b:12.4f}" for b in model["background"]),
            "".join(f"{c:12.2f}" for c in bkg_codes)]
    body += mk.phase_header(1, ph, len(atoms), 9)
    for a in atoms:
        body += mk.atom_lines(a, codes)
    scale_code = codes.word(codes.new())
    sig1_code, gam1_code = codes.word(codes.new()), codes.word(codes.new())
    cell_code = codes.word(codes.new())
    p = model
    body += ["!-------> Profile Parameters for Pattern #  1",
             "!  Scale        Extinc      Bov      Str1      Str2      Str3   Strain-Model",
             f"{p['scale']:14.6g}{0.0:10.5f}{0.0:10.5f}{0.0:10.5f}{0.0:10.5f}{0.0:10.5f}{0:8d}",
             mk.fmt_codes([scale_code, 0.0, 0.0, 0.0, 0.0, 0.0], 12),
             "!     Sig-2      Sig-1      Sig-0         Xt         Yt         Z1         Z0 Size-Model",
             f"{p['sig2']:11.6f}{p['sig1']:11.6f}{p['sig0']:11.6f}{0.0:11.6f}{0.0:11.6f}{0.0:11.6f}{0.0:11.6f}{0:5d}",
             mk.fmt_codes([0.0, sig1_code, 0.0, 0.0, 0.0, 0.0, 0.0], 11),
             "!     Gam-2      Gam-1      Gam-0       LStr       LSiz",
             f"{p['gam2']:11.6f}{p['gam1']:11.6f}{p['gam0']:11.6f}{0.0:11.6f}{0.0:11.6f}",
             mk.fmt_codes([0.0, gam1_code, 0.0, 0.0, 0.0], 11),
             "!     a          b         c        alpha      beta       gamma      #Cell Info",
             "".join(f"{c:11.6f}" for c in p["cell"]),
             mk.fmt_codes([cell_code, cell_code, cell_code, 0.0, 0.0, 0.0], 11),
             "!  Pref1    Pref2     alph0     beta0     alph1     beta1",
             f"{0.0:9.5f}{0.0:9.5f}{p['alph0']:10.6f}{p['beta0']:10.6f}{p['alph1']:10.6f}{p['beta1']:10.6f}",
             mk.fmt_codes([0.0] * 6),
             "!  Abs1     Code     Abs2     Code",
             f"{0.0:9.5f}{0.0:9.2f}{0.0:9.5f}{0.0:9.2f}",
             "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
             f"{tmin:11.3f}{tmax:13.3f}{1:8d}"]
    lines += [f"{codes.n:8d}    !Number of refined parameters", "!"] + body
    return "\n".join(lines) + "\n", codes.n


def main():
    ex = EXAMPLE
    ph = ex["phase"]
    folder = os.path.join(ROOT, "examples", ex["name"])
    os.makedirs(folder, exist_ok=True)
    tmin, step, tmax = ex["range"]
    n = int(round((tmax - tmin) / step)) + 1
    t = tmin + step * np.arange(n)
    xs, atoms = mk.build_structure(ph, ex["radiation"])
    refl = reflections(xs, d_min_of_program(ex), tmax / ex["dtt1"] + 0.2)
    # The program lists the reflections whose position lies within the range's limits.
    refl = [r for r in refl if position(ex, r["d"]) <= tmax]
    bkg, bragg = calculate(ex, ph, refl, t)
    ycalc = bkg + bragg
    counts = np.random.default_rng(ex["seed"]).poisson(ycalc).astype(float)
    with open(os.path.join(folder, ex["job"] + ".dat"), "w") as f:
        f.write("XYDATA\n")
        f.write(f"TITLE {ex['title']}\n")
        f.write("COMMENT Poisson counts; columns: time of flight (microseconds), counts, sigma\n")
        f.write("COMMENT made by tools/examples/make_tof_example.py\n")
        f.write("COMMENT\n")
        f.write("COMMENT\n")
        for ti, c in zip(t, counts):
            f.write(f"{ti:10.2f}{c:12.1f}{math.sqrt(max(c, 1.0)):10.3f}\n")

    true = dict({k: ph[k] for k in ("scale", "cell", "sig2", "sig1", "sig0", "gam2", "gam1", "gam0",
                                    "alph0", "alph1", "beta0", "beta1")},
                zero=ex["zero"], background=ex["background"])
    rng = np.random.default_rng(ex["seed"] + 7)
    start = dict(true)
    start["scale"] = float(f"{ph['scale'] * PERTURB['scale']:.4g}")
    start["cell"] = [c * PERTURB["cell"] if i < 3 else c for i, c in enumerate(ph["cell"])]
    start["sig1"] = ph["sig1"] * PERTURB["sig1"]
    start["gam1"] = ph["gam1"] * PERTURB["gam1"]
    start["zero"] = ex["zero"] + PERTURB["zero"]
    start["background"] = [ex["background"][0] * 1.2, 0.0, 0.0, 0.0, 0.0, 0.0]
    start_atoms = []
    for a in atoms:
        b = dict(a)
        if any(rel is not None for rel in a["site_codes"]):
            dx = PERTURB["xyz"] * rng.choice([-1.0, 1.0])
            b["xyz"] = [v + dx if rel is not None else v for v, rel in zip(a["xyz"], a["site_codes"])]
        b["biso"] = round(a["biso"] + PERTURB["biso"], 4)
        start_atoms.append(b)

    text, ncodes = control_file(ex, start, start_atoms)
    with open(os.path.join(folder, ex["job"] + ".pcr"), "w") as f:
        f.write(text)
    text_true, _ = control_file(ex, true, atoms)
    with open(os.path.join(mk.TEST_DATA, ex["name"] + "_true.pcr"), "w") as f:
        f.write(text_true)

    chi2_true = float(np.sum((counts - ycalc) ** 2 / np.maximum(counts, 1.0)) / (n - ncodes))
    atom_rec = lambda al: [{"label": a["label"], "typ": a["typ"], "xyz": a["xyz"], "biso": a["biso"], "occ": a["occ"]}
                           for a in al]
    record = {"name": ex["name"], "job": ex["job"], "title": ex["title"], "radiation": ex["radiation"],
              "range": ex["range"], "points": n, "wdt": ex["wdt"], "seed": ex["seed"], "bank": ex["bank"],
              "dtt1": ex["dtt1"], "dtt2": ex["dtt2"], "bkpos": ex["bkpos"], "refined_parameters": ncodes,
              "reflections": len(refl), "chi2_of_true_model": chi2_true,
              "true": dict(true, group=ph["group"], atoms=atom_rec(atoms)),
              "start": dict(start, group=ph["group"], atoms=atom_rec(start_atoms))}
    with open(os.path.join(folder, "true_values.json"), "w") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
    with open(os.path.join(folder, "README.md"), "w") as f:
        f.write(readme(ex, record, atoms))
    print(f"{ex['name']}: {n} points, {len(refl)} reflections, {ncodes} refined parameters, "
          f"chi2 of the true model {chi2_true:.3f}, max counts {counts.max():.0f}")


def readme(ex, record, atoms):
    t = record["true"]
    out = [f"# {ex['title']}", "",
           "Spinel, MgAl2O4, cubic Fd-3m (origin choice 2), measured (here: simulated) on a",
           f"time-of-flight neutron diffractometer in a detector bank at 2theta = {ex['bank']} degrees.",
           "Mg on 8a, Al on 16d, O on 32e (x, x, x); isotropic displacements. The peaks are",
           "back-to-back exponentials convolved with a pseudo-Voigt (profile function 9); the data",
           "file is in the X-Y-sigma layout (Ins = 10), time of flight in microseconds.",
           "",
           f"The pattern has {record['points']} points and {record['reflections']} reflections; it was computed by",
           "`tools/examples/make_tof_example.py` (structure factors from python3-cctbx, the published",
           "peak shape written out with numpy and scipy, Poisson counting noise) and not by this",
           "program. The control file starts from a perturbed model: scale, zero, cell, the oxygen",
           "position, the displacements and the widths are moved away from the values below, and the",
           "background starts flat.",
           "",
           "Run it in a copy of this folder:",
           "",
           "```",
           f"ks2k {ex['job']}",
           "```",
           "",
           "or run every example at once with `examples/run_examples.sh`.",
           "",
           f"A refinement that reaches the true model ends with chi2 near {record['chi2_of_true_model']:.2f}.",
           "",
           "## True values",
           "",
           f"- Zero {t['zero']} us, Dtt1 {ex['dtt1']} us/A, Dtt2 {ex['dtt2']} us/A^2 (fixed), bank 2theta {ex['bank']}",
           f"- Background polynomial (origin {ex['bkpos']} us): " + ", ".join(f"{b}" for b in t["background"]),
           f"- Cell a = {t['cell'][0]} A; scale {t['scale']}",
           f"- Sig-1 {t['sig1']} us^2/A^2, Gam-1 {t['gam1']} us/A; alph1 {t['alph1']}, beta0 {t['beta0']}, beta1 {t['beta1']} (fixed)",
           "",
           "| Atom | x | y | z | Biso | Occ (control file) |",
           "|---|---|---|---|---|---|"]
    for a in atoms:
        out.append(f"| {a['label']} | {a['xyz'][0]:.5f} | {a['xyz'][1]:.5f} | {a['xyz'][2]:.5f} | "
                   f"{a['biso']:.2f} | {a['occ']:.5f} |")
    out += ["", "`true_values.json` holds the same values, and the starting ones, for programs.", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(main())
