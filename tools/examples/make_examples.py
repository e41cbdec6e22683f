#!/usr/bin/python3
"""Writes the bundled example refinements of examples/ with an independent calculation.

Usage (from the repository root):
  /usr/bin/python3 tools/examples/make_examples.py

For every example it writes, in examples/<name>/:
  <job>.pcr          the control file, starting from a perturbed model
  <job>.dat          the simulated pattern (Poisson counts)
  true_values.json   every parameter the pattern was made with, and the starting values
  README.md          what the example is, how to run it, and the true values
and, for the tests of refinement/examples_check, in refinement/examples_check/tests/data/:
  <name>_true.pcr        the same control file holding the true model
  <name>_reflections.txt the reflection list of the pattern (hkl, multiplicity, d, 2theta,
                         |F|^2 of the generator) and the true atoms
  <name>_profile.txt     the noise-free pattern at every 25th point

The structure factors come from Debian's python3-cctbx (it1992 four-Gaussian X-ray form
factors with the Sasaki anomalous terms of the Cu anode, or the 1992 Neutron News
scattering lengths, the same sources the program's tables were made from); reflections and
multiplicities come from cctbx's miller.build_set with Friedel mates merged. The profile sum
below is written out in full, with every convention that the program's profile model uses
for constant-wavelength data, so that the program can represent the pattern exactly up to
the counting noise:

  y(x) = b(x) + sum over phases, reflections r and wavelength components c of
         S * m_r * G(theta_rc) * L_c * |F_r|^2 * Omega(x - 2theta_rc - Zero)

  - S is the phase's Scale of the control file, m_r the powder multiplicity (Friedel mates
    merged: a reflection and its opposite count as equivalent), |F_r|^2 the squared modulus
    of the structure factor of the whole cell (every atom at full chemical occupancy); the
    control file gives each occupancy as (chemical occupancy) * (site multiplicity) /
    (general multiplicity), so that its sum over the operators of the group gives that F.
  - G is the geometric factor of Bragg-Brentano / Debye-Scherrer geometry without
    absorption: (1 + Cthm * cos^2 2theta) / (2 sin^2 theta cos theta) for X-rays, with Cthm
    the monochromator coefficient of the control file's instrument line (0.8 here, a
    graphite monochromator for Cu), and 1 / (2 sin^2 theta cos theta) for neutrons. The
    constant factors of textbook Lorentz-polarisation forms are absorbed by the scale.
  - Two wavelength components for X-rays: Cu K-alpha1 (1.540560) and K-alpha2 (1.544390),
    each reflection placed at its own 2theta with its own G and width, the K-alpha2
    intensity multiplied by L_2 = Ratio = 0.5 of the instrument line (L_1 = 1). The
    anomalous terms are those of K-alpha1 for both components.
  - Omega is the area-normalised pseudo-Voigt (shape code 5) with full width H and mixing
    eta: (1 - eta) * 2 sqrt(ln2 / pi) / H * exp(-4 ln2 (D/H)^2)
         + eta * 2 / (pi H) / (1 + 4 (D/H)^2),
    H^2 = U tan^2 theta + V tan theta + W (Caglioti, degrees^2, theta of the component),
    eta = Shape1 + X * 2theta (2theta in degrees), and no asymmetry. Like the program, the
    sum takes a reflection only where |D| <= Wdt * H (Wdt of the instrument line).
  - The peak of component c lies at 2theta_rc + Zero (Zero of the pattern, degrees).
  - Displacements: exp(-B s^2), s = sin(theta) / lambda, for isotropic atoms; anisotropic
    atoms have B = 0 and exp(-(b11 h^2 + b22 k^2 + b33 l^2 + 2 b12 hk + 2 b13 hl
    + 2 b23 kl)), betas = 2 pi^2 U* (cctbx's u_star), made to obey the site symmetry.
  - Background: the 6-term polynomial of background model 0,
    b(x) = sum_{j=0..5} B_j (x / Bkpos - 1)^j.
  - Counts: Poisson draws of y(x) with a fixed seed; the data carry sigma = sqrt(counts).
"""

import json
import math
import os
import sys

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import sasaki

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TEST_DATA = os.path.join(ROOT, "refinement", "examples_check", "tests", "data")

LN2 = math.log(2.0)
CU_KA1, CU_KA2, CU_RATIO = 1.540560, 1.544390, 0.5
CU_DISPERSION = 1.54059  # the Cu anode column of the program's dispersion table
# cctbx gives neutron scattering lengths in fm; the program's table holds them in units of
# 1e-12 cm (10 fm), and its scale factor multiplies |F|^2 in those units.
NEUTRON_LENGTH_UNIT = 0.1
# Every reflection up to this 2theta enters the sum (its tails reach the range within Wdt * H);
# the program's reflection list goes beyond the last point by three times that distance.
LAST_TWO_THETA = 179.0


# ---------------------------------------------------------------------------
# Examples
# ---------------------------------------------------------------------------

def pbso4_xray():
    """Anglesite PbSO4 (Pnma) with Cu K-alpha1/K-alpha2: five atoms, four on mirror planes."""
    return {
        "name": "pbso4_xray",
        "job": "pbso4",
        "title": "PbSO4 (anglesite), Cu Ka1/Ka2 X-rays, simulated",
        "radiation": "xray",
        "wavelengths": [CU_KA1, CU_KA2], "ratio": CU_RATIO, "cthm": 0.8,
        "range": [10.0, 0.04, 120.0], "wdt": 20.0, "zero": -0.035,
        "bkpos": 65.0, "background": [320.0, -60.0, 90.0, -30.0, 0.0, 0.0],
        "data_layout": "xysigma",
        "seed": 20261219,
        # All thirty parameters are free from the first cycle: with full shifts the first
        # cycles overshoot (Rwp 41 % to 73 %) and a start moved by a user's first edit
        # (Pb x 0.0011) diverges; shifts of 0.7 converge from such starts.
        "relaxation": 0.7,
        "phases": [{
            "name": "PbSO4", "group": "P n m a", "cell": [8.4820, 5.3980, 6.9590, 90, 90, 90],
            "scale": 1.0e-3, "U": 0.0120, "V": -0.0080, "W": 0.0060, "shape1": 0.35, "X": 0.0030,
            "atoms": [
                # label, typ, x, y, z, Biso, chemical occupancy, betas (None: isotropic)
                ("Pb", "PB", 0.18790, 0.25, 0.16700, 1.40, 1.0, None),
                ("S", "S", 0.06540, 0.25, 0.68410, 0.60, 1.0, None),
                ("O1", "O", 0.90820, 0.25, 0.59510, 1.80, 1.0, None),
                ("O2", "O", 0.19350, 0.25, 0.54320, 1.60, 1.0, None),
                ("O3", "O", 0.08110, 0.02720, 0.80860, 1.30, 1.0, None),
            ],
            "atz": 4 * 303.26,
        }],
    }


def corundum_silicon_neutron():
    """Corundum Al2O3 (R-3c, anisotropic) with silicon (Fd-3m) by constant-wavelength neutrons."""
    return {
        "name": "corundum_silicon_neutron",
        "job": "al2o3_si",
        "title": "Al2O3 (corundum, anisotropic) + Si, neutrons 1.594 A, simulated",
        "radiation": "neutron",
        "wavelengths": [1.594, 1.594], "ratio": 0.0, "cthm": 0.0,
        # The range ends where the program's reflection list (extended beyond the last point
        # by 3 Wdt widths taken at half the Bragg angle) still holds every reflection whose
        # tails reach the last point: the broad high-angle neutron peaks reach farther.
        "range": [10.0, 0.05, 130.0], "wdt": 20.0, "zero": 0.052,
        "bkpos": 80.0, "background": [410.0, 35.0, -70.0, 25.0, 0.0, 0.0],
        "data_layout": "free",
        "seed": 1594,
        "phases": [
            {
                "name": "Al2O3", "group": "R -3 c", "cctbx_group": "R -3 c :H",
                "cell": [4.7592, 4.7592, 12.9916, 90, 90, 120],
                "scale": 5.5, "U": 0.1600, "V": -0.3200, "W": 0.2500, "shape1": 0.10, "X": 0.0020,
                "atoms": [
                    ("Al", "AL", 0.0, 0.0, 0.35216, 0.0, 1.0, (0.0030, 0.0030, 0.0028, 0.0015, 0.0, 0.0)),
                    ("O", "O", 0.30624, 0.0, 0.25, 0.0, 1.0, (0.0036, 0.0034, 0.0032, 0.0017, 0.0006, 0.0012)),
                ],
                "atz": 6 * 101.961,
            },
            {
                "name": "Si", "group": "F d -3 m", "cctbx_group": "F d -3 m :2",
                "cell": [5.4309, 5.4309, 5.4309, 90, 90, 90],
                "scale": 3.0, "U": 0.1600, "V": -0.3200, "W": 0.2500, "shape1": 0.10, "X": 0.0020,
                "atoms": [("Si", "SI", 0.125, 0.125, 0.125, 0.45, 1.0, None)],
                "atz": 8 * 28.0855,
            },
        ],
    }


# The starting model of each control file: the true one moved by these amounts.
PERTURB = {
    "scale": 0.75, "U": 1.6, "V": 0.5, "W": 1.3, "shape1": 0.05, "X": 0.0, "zero": 0.0,
    "cell": 1.0006, "xyz": 0.006, "biso": 0.4, "beta": 1.3,
}


# ---------------------------------------------------------------------------
# Structure: cctbx model, symmetric displacements, refinement codes of special positions
# ---------------------------------------------------------------------------

def build_structure(phase, radiation):
    cs = crystal.symmetry(unit_cell=tuple(phase["cell"]),
                          space_group_symbol=phase.get("cctbx_group", phase["group"]))
    scatterers = flex.xray_scatterer()
    for label, typ, x, y, z, biso, occ, betas in phase["atoms"]:
        element = typ.capitalize()
        sc = xray.scatterer(label=label, site=(x, y, z), b=biso, occupancy=occ, scattering_type=element)
        if radiation == "xray":
            t = sasaki.table(element, True).at_angstrom(CU_DISPERSION)
            sc.fp, sc.fdp = t.fp(), t.fdp()
        scatterers.append(sc)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    sst = xs.site_symmetry_table()
    atoms = []
    for i, (label, typ, x, y, z, biso, occ, betas) in enumerate(phase["atoms"]):
        ss = sst.get(i)
        rec = {"label": label, "typ": typ, "xyz": [x, y, z], "biso": biso,
               "occ": occ * ss.multiplicity() / cs.space_group().order_z(),
               "site_multiplicity": ss.multiplicity(), "betas": None}
        sc = xs.scatterers()[i]
        if betas is not None:
            u_star = tuple(b / (2.0 * math.pi ** 2) for b in betas)
            u_star = ss.average_u_star(u_star)
            sc.u_star = u_star
            sc.flags.set_use_u_iso(False)
            sc.flags.set_use_u_aniso(True)
            sc.u_iso = 0.0
            rec["betas"] = [2.0 * math.pi ** 2 * u for u in u_star]
        rec["site_codes"] = linear_relations(ss.site_constraints(), 3, affine=True)
        rec["beta_codes"] = linear_relations(ss.adp_constraints(), 6, affine=False)
        atoms.append(rec)
    return xs, atoms


def linear_relations(constraints, n, affine):
    """For each of the n components: None (fixed) or (independent number, multiplier), the
    independent parameter of each relation scaled so that its largest multiplier is 1."""
    k = constraints.n_independent_params()
    zero = [0.0] * k
    base = list(constraints.all_params(zero)) if affine else [0.0] * n
    out = [None] * n
    for j in range(k):
        e = [0.0] * k
        e[j] = 1.0
        col = [a - b for a, b in zip(constraints.all_params(e), base)]
        big = max(abs(c) for c in col)
        for i, c in enumerate(col):
            if abs(c) > 1e-9:
                out[i] = (j, c / big)
    return out


def reflections(xs, radiation, wavelength, two_theta_max):
    d_min = wavelength / (2.0 * math.sin(math.radians(min(two_theta_max, 179.0)) / 2.0))
    ms = miller.build_set(crystal_symmetry=xs, anomalous_flag=False, d_min=d_min)
    ms = ms.select(~ms.sys_absent_flags().data())
    table = "neutron" if radiation == "neutron" else "it1992"
    xs.scattering_type_registry(table=table)
    f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    # Friedel average of |F|^2 (the anomalous terms break Friedel's law).
    f_minus = miller.set(xs, -ms.indices(), anomalous_flag=True).structure_factors_from_scatterers(
        xray_structure=xs, algorithm="direct").f_calc()
    out = []
    for h, fp_, fm_, m, d in zip(ms.indices(), f.data(), f_minus.data(), ms.multiplicities().data(),
                                 ms.d_spacings().data()):
        f2 = 0.5 * (abs(fp_) ** 2 + abs(fm_) ** 2)
        if radiation == "neutron":
            f2 *= NEUTRON_LENGTH_UNIT ** 2
        out.append({"hkl": canonical(h, xs.space_group()), "mult": int(m), "d": d, "f2": f2})
    out.sort(key=lambda r: -r["d"])
    return out


def canonical(h, group):
    """The largest of the equivalents of h and their opposites, as a triple."""
    best = None
    for op in group.all_ops():
        r = op.r().as_double()
        k = tuple(int(round(sum(h[i] * r[3 * i + j] for i in range(3)))) for j in range(3))
        for c in (k, tuple(-v for v in k)):
            if best is None or c > best:
                best = c
    return best


# ---------------------------------------------------------------------------
# Profile
# ---------------------------------------------------------------------------

def pseudo_voigt(delta, fwhm, eta):
    x = (delta / fwhm) ** 2
    g = 2.0 * math.sqrt(LN2 / math.pi) * np.exp(-4.0 * LN2 * x)
    lor = 2.0 / math.pi / (1.0 + 4.0 * x)
    return ((1.0 - eta) * g + eta * lor) / fwhm


def geometric_factor(theta_rad, radiation, cthm):
    s, c = math.sin(theta_rad), math.cos(theta_rad)
    g = 1.0 / (2.0 * s * s * c)
    if radiation == "xray":
        c2 = (1.0 - 2.0 * s * s) ** 2
        g *= 1.0 + cthm * c2
    return g


def calculate(ex, phases_refl, x):
    bkg = np.zeros_like(x)
    y = (x / ex["bkpos"]) - 1.0
    for j, b in enumerate(ex["background"]):
        bkg += b * y ** j
    bragg = np.zeros_like(x)
    comps = [(ex["wavelengths"][0], 1.0)]
    if ex["radiation"] == "xray":
        comps.append((ex["wavelengths"][1], ex["ratio"]))
    for ph, refl in zip(ex["phases"], phases_refl):
        for r in refl:
            for lam, weight in comps:
                s = lam / (2.0 * r["d"])
                if s >= 1.0:
                    continue
                th = math.asin(s)
                tt = 2.0 * math.degrees(th)
                t = math.tan(th)
                fwhm = math.sqrt(ph["U"] * t * t + ph["V"] * t + ph["W"])
                eta = ph["shape1"] + ph["X"] * tt
                pos = tt + ex["zero"]
                lo, hi = np.searchsorted(x, [pos - ex["wdt"] * fwhm, pos + ex["wdt"] * fwhm])
                if lo >= hi:
                    continue
                inten = ph["scale"] * r["mult"] * geometric_factor(th, ex["radiation"], ex["cthm"]) * weight * r["f2"]
                bragg[lo:hi] += inten * pseudo_voigt(x[lo:hi] - pos, fwhm, eta)
    return bkg, bragg


# ---------------------------------------------------------------------------
# Control file
# ---------------------------------------------------------------------------

class Codes:
    """Hands out refinement-code numbers in order."""

    def __init__(self):
        self.n = 0

    def new(self):
        self.n += 1
        return self.n

    @staticmethod
    def word(p, mult=1.0):
        if p is None:
            return 0.0
        return math.copysign(10.0 * p + abs(mult), mult)


def fmt_codes(values, width=9, prec=2):
    return "".join(f"{v:{width}.{prec}f}" for v in values)


def phase_header(number, ph, n_atoms, npr):
    """The lines that open phase `number` (from 1) of a control file: its name, its counts with
    the profile shape `npr`, its space group and the heading of its atoms."""
    return ["!-------------------------------------------------------------------------------",
            f"!  Data for PHASE number:   {number}  ==> Current R_Bragg for Pattern#  1:     0.00",
            "!-------------------------------------------------------------------------------",
            ph["name"],
            "!",
            "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
            f"{n_atoms:4d}{0:4d}{0:4d}{0.0:4.1f}{0.0:4.1f}{1.0:4.1f}{0:4d}{0:4d}{0:4d}{0:4d}{0:4d}"
            f"{ph['atz']:14.3f}{0:5d}{npr:4d}{0:4d}",
            "!",
            f"{ph['group']:<25s}<--Space group symbol",
            "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]


def atom_lines(a, codes):
    """The lines of atom `a` in a control file, values then codes: its free coordinates refined
    as its site symmetry ties them, and its Biso or, for an anisotropic atom, its betas."""
    ind = {}

    def code_of(rel):
        if rel is None:
            return 0.0
        j, m = rel
        if j not in ind:
            ind[j] = codes.new()
        return codes.word(ind[j], m)

    pos_codes = [code_of(r) for r in a["site_codes"]]
    aniso = a["betas"] is not None
    biso_code = 0.0 if aniso else codes.word(codes.new())
    lines = [f"{a['label']:<7s}{a['typ']:<6s}{a['xyz'][0]:9.5f}{a['xyz'][1]:9.5f}{a['xyz'][2]:9.5f}"
             f"{a['biso']:9.4f}{a['occ']:10.6f}{0:4d}{0:4d}{2 if aniso else 0:4d}{0:5d}",
             " " * 13 + fmt_codes(pos_codes + [biso_code, 0.0])]
    if aniso:
        ind = {}
        beta_codes = [code_of(r) for r in a["beta_codes"]]
        lines.append("".join(f"{b:9.5f}" for b in a["betas"]))
        lines.append(fmt_codes(beta_codes))
    return lines


def job_lines(ex, nph, relaxation=1.0):
    """The lines of a control file before its refined parameters: title, job, output,
    instrument and cycle lines of `ex` with `nph` phases, the shifts of every kind of
    parameter multiplied by `relaxation` (R_at, R_an, R_pr, R_gl)."""
    job = 0 if ex["radiation"] == "xray" else 1
    ins = 10 if ex["data_layout"] == "xysigma" else 0
    prf = 3  # the profile file with the reflection list beside the points
    tmin, step, tmax = ex["range"]
    return [ex["title"],
              "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
              f"{job:4d}{5:4d}{nph:4d}{0:4d}" + "".join(f"{0:4d}" for _ in range(15)),
              "!",
              "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
              f"{0:4d}{0:4d}{1:4d}{0:4d}{1:4d}{0:4d}{0:4d}{0:4d}{0:4d}{prf:4d}{ins:4d}" + "".join(f"{0:4d}" for _ in range(6)),
              "!",
              "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1",
              f"{ex['wavelengths'][0]:9.6f}{ex['wavelengths'][1]:9.6f}{ex['ratio']:9.5f}{ex['bkpos']:9.3f}"
              f"{ex['wdt']:8.4f}{ex['cthm']:8.4f}{0.0:8.4f}{0.0:8.2f}{0.0:10.4f}{0.0:8.4f}",
              "!",
              "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
              f"{20:3d}{0.1:6.2f}" + "".join(f"{relaxation:6.2f}" for _ in range(4)) +
              f"{tmin:12.4f}{step:11.6f}{tmax:12.4f}"
              f"{0.0:8.3f}{0.0:8.3f}",
              "!"]


def pattern_lines(model, codes):
    """The refined lines of the pattern: zero shift, then the background polynomial (values,
    codes), with new codes for the zero and four coefficients."""
    zero_code = codes.word(codes.new())
    bkg_codes = [codes.word(codes.new()) for _ in range(4)] + [0.0, 0.0]
    return ["!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
            f"{model['zero']:9.4f}{zero_code:8.2f}{0.0:9.4f}{0.0:8.2f}{0.0:9.4f}{0.0:8.2f}{0.0:9.6f}{0.0:8.2f}{0:4d}",
            "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
            "".join(f"{b:12.4f}" for b in model["background"]),
            "".join(f"{c:12.2f}" for c in bkg_codes)]


def profile_lines(pm, scale_code, eta_code, u_code, v_code, w_code, x_code, cell_codes):
    """The profile lines of a phase in pattern 1: scale and shape, widths, cell, preferred
    orientation and asymmetry, values then codes."""
    return ["!-------> Profile Parameters for Pattern #  1",
            "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
            f"{pm['scale']:14.6g}{pm['shape1']:10.5f}{0.0:10.5f}{0.0:10.5f}{0.0:10.5f}{0.0:10.5f}{0:8d}",
            fmt_codes([scale_code, eta_code, 0.0, 0.0, 0.0, 0.0], 12),
            "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
            f"{pm['U']:11.6f}{pm['V']:11.6f}{pm['W']:11.6f}{pm['X']:11.6f}{0.0:11.6f}{0.0:11.6f}{0.0:11.6f}{0:5d}",
            fmt_codes([u_code, v_code, w_code, x_code, 0.0, 0.0, 0.0], 11),
            "!     a          b         c        alpha      beta       gamma      #Cell Info",
            "".join(f"{c:11.6f}" for c in pm["cell"]),
            fmt_codes(cell_codes, 11),
            "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4",
            "".join(f"{0.0:9.5f}" for _ in range(6)),
            fmt_codes([0.0] * 6)]


def control_file(ex, model, atoms_of, relaxation=1.0):
    """The control file of `model` (true or starting values): text and the code count."""
    codes = Codes()
    tmin, step, tmax = ex["range"]
    lines = job_lines(ex, len(ex["phases"]), relaxation)
    body = pattern_lines(model, codes)
    for ip, ph in enumerate(ex["phases"]):
        pm = model["phases"][ip]
        atoms = atoms_of(ip)
        body += phase_header(ip + 1, ph, len(atoms), 5)
        for a in atoms:
            body += atom_lines(a, codes)
        scale_code = codes.word(codes.new())
        # The phases of a pattern share the instrument's widths and shape: the later phases
        # take the codes of the first one.
        if ip == 0:
            shared = [codes.word(codes.new()) for _ in range(5)]
        u_code, v_code, w_code, eta_code, x_code = shared
        cell_codes = cell_code_words(ph["group"], codes)
        body += profile_lines(pm, scale_code, eta_code, u_code, v_code, w_code, x_code, cell_codes)
    body += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", f"{tmin:11.3f}{tmax:13.3f}{1:8d}"]
    lines += [f"{codes.n:8d}    !Number of refined parameters", "!"] + body
    return "\n".join(lines) + "\n", codes.n


def cell_code_words(group, codes):
    """Codes of a, b, c, alpha, beta, gamma tied by the lattice of the group."""
    g = group.replace(" ", "").upper()
    if g.startswith("FD-3M"):
        a = codes.word(codes.new())
        return [a, a, a, 0.0, 0.0, 0.0]
    if g.startswith("R-3C"):
        a, c = codes.word(codes.new()), codes.word(codes.new())
        return [a, a, c, 0.0, 0.0, 0.0]
    return [codes.word(codes.new()) for _ in range(3)] + [0.0, 0.0, 0.0]


def starting_model(ex, atoms_per_phase):
    p = PERTURB
    rng = np.random.default_rng(ex["seed"] + 7)
    model = {"zero": 0.0, "background": [ex["background"][0] * 1.2, 0.0, 0.0, 0.0, 0.0, 0.0], "phases": []}
    for ph, atoms in zip(ex["phases"], atoms_per_phase):
        m = {k: ph[k] for k in ("U", "V", "W", "X")}
        m["U"] *= p["U"]
        m["V"] *= p["V"]
        m["W"] *= p["W"]
        m["X"] = 0.0
        m["shape1"] = ph["shape1"] + p["shape1"]
        m["scale"] = float(f"{ph['scale'] * p['scale']:.4g}")
        m["cell"] = [c * p["cell"] if i < 3 else c for i, c in enumerate(ph["cell"])]
        start_atoms = []
        for a in atoms:
            b = dict(a)
            xyz = list(a["xyz"])
            for i, rel in enumerate(a["site_codes"]):
                if rel is not None and rel[1] == 1.0:
                    xyz[i] += p["xyz"] * rng.choice([-1.0, 1.0])
            # components tied to a moved one follow it
            for i, rel in enumerate(a["site_codes"]):
                if rel is not None and rel[1] != 1.0:
                    lead = next(k for k, r in enumerate(a["site_codes"]) if r is not None and r[0] == rel[0] and r[1] == 1.0)
                    xyz[i] = a["xyz"][i] + rel[1] * (xyz[lead] - a["xyz"][lead])
            b["xyz"] = xyz
            if a["betas"] is None:
                b["biso"] = round(a["biso"] + p["biso"], 4)
            else:
                b["betas"] = [v * p["beta"] for v in a["betas"]]
            start_atoms.append(b)
        m["atoms"] = start_atoms
        model["phases"].append(m)
    return model


def true_model(ex, atoms_per_phase):
    return {"zero": ex["zero"], "background": ex["background"],
            "phases": [dict({k: ph[k] for k in ("U", "V", "W", "X", "shape1", "scale", "cell")}, atoms=atoms)
                       for ph, atoms in zip(ex["phases"], atoms_per_phase)]}


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------

def write_data(path, ex, x, counts):
    tmin, step, tmax = ex["range"]
    with open(path, "w") as f:
        if ex["data_layout"] == "xysigma":
            f.write("XYDATA\n")
            f.write(f"TITLE {ex['title']}\n")
            f.write("COMMENT Poisson counts; columns: 2theta, counts, sigma\n")
            f.write("COMMENT made by tools/examples/make_examples.py\n")
            f.write("COMMENT\n")
            f.write("COMMENT\n")
            for xi, c in zip(x, counts):
                f.write(f"{xi:10.4f}{c:12.1f}{math.sqrt(max(c, 1.0)):10.3f}\n")
        else:
            f.write(f"! {ex['title']}: Poisson counts, made by tools/examples/make_examples.py\n")
            f.write(f"{tmin:10.4f}{step:10.4f}{tmax:10.4f}   first, step, last 2theta\n")
            for i in range(0, len(counts), 10):
                f.write("".join(f"{int(c):8d}" for c in counts[i:i + 10]) + "\n")


def main():
    os.makedirs(TEST_DATA, exist_ok=True)
    for ex in (pbso4_xray(), corundum_silicon_neutron()):
        folder = os.path.join(ROOT, "examples", ex["name"])
        os.makedirs(folder, exist_ok=True)
        tmin, step, tmax = ex["range"]
        n = int(round((tmax - tmin) / step)) + 1
        x = tmin + step * np.arange(n)
        structures, atoms_per_phase, refl_per_phase = [], [], []
        for ph in ex["phases"]:
            xs, atoms = build_structure(ph, ex["radiation"])
            structures.append(xs)
            atoms_per_phase.append(atoms)
            lam = max(ex["wavelengths"])
            refl_per_phase.append(reflections(xs, ex["radiation"], lam, LAST_TWO_THETA))
        bkg, bragg = calculate(ex, refl_per_phase, x)
        ycalc = bkg + bragg
        rng = np.random.default_rng(ex["seed"])
        counts = rng.poisson(ycalc).astype(float)
        write_data(os.path.join(folder, ex["job"] + ".dat"), ex, x, counts)

        start = starting_model(ex, atoms_per_phase)
        true = true_model(ex, atoms_per_phase)
        text, ncodes = control_file(ex, start, lambda i: start["phases"][i]["atoms"], ex.get("relaxation", 1.0))
        with open(os.path.join(folder, ex["job"] + ".pcr"), "w") as f:
            f.write(text)
        text_true, _ = control_file(ex, true, lambda i: atoms_per_phase[i])
        with open(os.path.join(TEST_DATA, ex["name"] + "_true.pcr"), "w") as f:
            f.write(text_true)

        chi2_true = float(np.sum((counts - ycalc) ** 2 / np.maximum(counts, 1.0)) / (n - ncodes))
        record = {
            "name": ex["name"], "job": ex["job"], "title": ex["title"], "radiation": ex["radiation"],
            "wavelengths": ex["wavelengths"], "ratio": ex["ratio"], "cthm": ex["cthm"],
            "range": ex["range"], "points": n, "wdt": ex["wdt"], "seed": ex["seed"],
            "data_layout": ex["data_layout"], "refined_parameters": ncodes,
            "chi2_of_true_model": chi2_true,
            "true": {"zero": ex["zero"], "bkpos": ex["bkpos"], "background": ex["background"],
                     "phases": [phase_record(ph, atoms) for ph, atoms in zip(ex["phases"], atoms_per_phase)]},
            "start": {"zero": start["zero"], "background": start["background"],
                      "phases": [phase_record(dict(ph, **{k: m[k] for k in ("U", "V", "W", "X", "shape1", "scale", "cell")}),
                                              m["atoms"]) for ph, m in zip(ex["phases"], start["phases"])]},
        }
        with open(os.path.join(folder, "true_values.json"), "w") as f:
            json.dump(record, f, indent=1)
            f.write("\n")
        with open(os.path.join(TEST_DATA, ex["name"] + "_reflections.txt"), "w") as f:
            write_reflections(f, ex, atoms_per_phase, refl_per_phase)
        with open(os.path.join(TEST_DATA, ex["name"] + "_profile.txt"), "w") as f:
            f.write("# 2theta, background, Bragg intensity of the noise-free pattern (every 25th point)\n")
            for i in range(0, n, 25):
                f.write(f"{x[i]:.4f} {bkg[i]:.6e} {bragg[i]:.6e}\n")
        with open(os.path.join(folder, "README.md"), "w") as f:
            f.write(readme(ex, record, atoms_per_phase))
        print(f"{ex['name']}: {n} points, {sum(len(r) for r in refl_per_phase)} reflections, "
              f"{ncodes} refined parameters, chi2 of the true model {chi2_true:.3f}, max counts {counts.max():.0f}")


def phase_record(ph, atoms):
    return {"name": ph["name"], "group": ph["group"], "cell": ph["cell"], "scale": ph["scale"],
            "U": ph["U"], "V": ph["V"], "W": ph["W"], "shape1": ph["shape1"], "X": ph["X"], "atz": ph["atz"],
            "atoms": [{"label": a["label"], "typ": a["typ"], "xyz": a["xyz"], "biso": a["biso"], "occ": a["occ"],
                       "site_multiplicity": a["site_multiplicity"], "betas": a["betas"]} for a in atoms]}


def d_min_of(ex):
    """The shortest d-spacing of the generated lists."""
    return max(ex["wavelengths"]) / (2.0 * math.sin(math.radians(LAST_TWO_THETA) / 2.0))


def write_reflections(f, ex, atoms_per_phase, refl_per_phase):
    f.write(f"# reflections of {ex['name']} from cctbx: h k l multiplicity d 2theta(lambda1) |F|^2\n")
    f.write(f"radiation {ex['radiation']}\n")
    f.write(f"lambda {ex['wavelengths'][0]:.6f}\n")
    f.write(f"d_min {d_min_of(ex):.6f}\n")
    for ph, atoms, refl in zip(ex["phases"], atoms_per_phase, refl_per_phase):
        f.write(f"phase {ph['name']}\n")
        f.write(f"group {ph['group']}\n")
        f.write("cell " + " ".join(f"{c:.6f}" for c in ph["cell"]) + "\n")
        for a in atoms:
            betas = a["betas"] if a["betas"] is not None else [0.0] * 6
            f.write(f"atom {a['label']} {a['typ']} " + " ".join(f"{v:.6f}" for v in a["xyz"]) +
                    f" {a['biso']:.5f} {a['occ']:.6f} " + " ".join(f"{b:.7f}" for b in betas) +
                    f" {2 if a['betas'] is not None else 0}\n")
        lam = ex["wavelengths"][0]
        for r in refl:
            s = lam / (2.0 * r["d"])
            if s >= 1.0:
                continue
            tt = 2.0 * math.degrees(math.asin(s))
            h, k, l = r["hkl"]
            f.write(f"refl {h} {k} {l} {r['mult']} {r['d']:.6f} {tt:.5f} {r['f2']:.6e}\n")


def readme(ex, record, atoms_per_phase):
    t = record["true"]
    out = [f"# {ex['title']}", ""]
    if ex["name"] == "pbso4_xray":
        out += ["Anglesite, PbSO4, orthorhombic Pnma, measured (here: simulated) with a laboratory",
                "diffractometer in Bragg-Brentano geometry, Cu K-alpha1 and K-alpha2 (intensity ratio",
                "0.5) and a graphite monochromator (Cthm = 0.8). Five atoms in the asymmetric unit:",
                "Pb, S, O1 and O2 on the mirror plane (site 4c, y = 1/4), O3 on the general position",
                "(8d); isotropic displacements. The data file is in the X-Y-sigma layout (Ins = 10)."]
    else:
        out += ["Two phases measured together by constant-wavelength neutrons (1.594 A): corundum,",
                "Al2O3, trigonal R-3c in hexagonal axes, with Al on 12c (0, 0, z) and O on 18e",
                "(x, 0, 1/4) and anisotropic displacements that obey the site symmetry; and silicon,",
                "cubic Fd-3m, Si on 8a with an isotropic B. The data file is in the free layout",
                "(Ins = 0): a heading with the first angle, the step and the last angle, then the counts."]
    out += ["",
            f"The pattern has {record['points']} points; it was computed by `tools/examples/make_examples.py`",
            "(structure factors from python3-cctbx, pseudo-Voigt peaks, Poisson counting noise) and not by",
            "this program. The control file starts from a perturbed model: scale, widths, cell, positions",
            "and displacements are moved away from the values below, and the background starts flat.",
            ]
    if ex.get("relaxation", 1.0) != 1.0:
        out += ["Every parameter is refined from the first cycle, with its shifts multiplied by the",
                f"relaxation factors R_at, R_an, R_pr and R_gl of {ex['relaxation']:.2f}: full shifts overshoot",
                "from this start, and a start moved a little further diverges."]
    out += ["",
            "Run it in a copy of this folder (the program rewrites the control file with the refined",
            "values when `Pcr` = 1):",
            "",
            "```",
            f"ks2k {ex['job']}",
            "```",
            "",
            "or run every example at once with `examples/run_examples.sh`, which copies each folder",
            "into `build/examples/` and prints the final Rwp and Chi2 of each run.",
            "",
            f"A refinement that reaches the true model ends with chi2 near {record['chi2_of_true_model']:.2f}",
            "(the chi2 of the true model against these counts).",
            "",
            "## True values",
            "",
            f"- Zero shift: {t['zero']} degrees; background polynomial (origin {t['bkpos']}): "
            + ", ".join(f"{b}" for b in t["background"]),
            ]
    for ph, atoms in zip(t["phases"], atoms_per_phase):
        out += ["", f"### {ph['name']} ({ph['group']})", "",
                f"- Cell: " + ", ".join(f"{c}" for c in ph["cell"]),
                f"- Scale {ph['scale']}; U {ph['U']}, V {ph['V']}, W {ph['W']}; Shape1 (eta0) {ph['shape1']}, X (eta1) {ph['X']}",
                "",
                "| Atom | x | y | z | Biso | Occ (control file) | betas |",
                "|---|---|---|---|---|---|---|"]
        for a in atoms:
            betas = ", ".join(f"{b:.5f}" for b in a["betas"]) if a["betas"] is not None else "-"
            out.append(f"| {a['label']} | {a['xyz'][0]:.5f} | {a['xyz'][1]:.5f} | {a['xyz'][2]:.5f} | "
                       f"{a['biso']:.2f} | {a['occ']:.5f} | {betas} |")
    out += ["", "The occupancy of the control file is the chemical occupancy times the site multiplicity",
            "divided by the multiplicity of the general position. `true_values.json` holds the same",
            "values, and the starting ones, for programs.", ""]
    return "\n".join(out)


if __name__ == "__main__":
    sys.exit(main())
