#!/usr/bin/python3
"""Writes the rigid-body example of examples/ with an independent calculation.

Usage (from the repository root):
  /usr/bin/python3 tools/rigid_bodies/make_example.py

A potassium sulfate model KSO4 (P 21 21 21, Z = 4, neutrons 1.594 A): a free K and an SO4
tetrahedron described as a rigid body, S at the group's centre and the four O at a common
S-O distance in tetrahedral directions (spherical internal coordinates), the group turned by
R = Rz(phi) Ry(theta) Rz(chi). The atoms of the group are placed here with numpy, cctbx
computes |F|^2 of the expanded atoms with the 1992 Neutron News lengths, and the pattern is
summed as tools/examples/make_examples.py sums it (pseudo-Voigt, background polynomial,
Poisson counts). The control file starts from the true model with the group's centre,
its three angles and the S-O distance moved; the example refines them with the scale,
three background terms, the K position and two B values.

It writes examples/kso4_rigid_body_neutron/{kso4.pcr, kso4.dat, true_values.json, README.md}
and refinement/examples_check/tests/data/kso4_rigid_body_neutron_true.pcr.
"""
import json
import math
import os
import sys

import numpy as np
from cctbx import crystal, xray
from cctbx.array_family import flex

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
import make_examples as mx  # noqa: E402
from structure_factors import ry, rz  # noqa: E402

NAME, JOB = "kso4_rigid_body_neutron", "kso4"
CELL = [6.02, 7.08, 9.41, 90.0, 90.0, 90.0]
TETRA = math.degrees(math.acos(1.0 / math.sqrt(3.0)))
# O directions (theta, phi in degrees) of a regular tetrahedron.
O_DIRECTIONS = [(TETRA, 45.0), (180.0 - TETRA, -45.0), (180.0 - TETRA, 135.0), (TETRA, -135.0)]

TRUE = {"centre": [0.2712, 0.1846, 0.6933], "theta": 34.0, "phi": 21.0, "chi": 12.0, "so": 1.473,
        "k": [0.6627, 0.4121, 0.0845], "b_k": 1.30, "b_group": 0.90,
        "scale": 2.4, "background": [380.0, -30.0, 45.0, 0.0, 0.0, 0.0]}
START = dict(TRUE, centre=[0.2762, 0.1806, 0.6983], theta=37.0, phi=18.5, chi=15.0, so=1.445,
             k=[0.6587, 0.4151, 0.0805], b_k=1.0, b_group=0.6, scale=2.0, background=[360.0, 0.0, 0.0, 0.0, 0.0, 0.0])

EX = {"name": NAME, "job": JOB, "title": "KSO4 with a rigid SO4 tetrahedron, neutrons 1.594 A, simulated",
      "radiation": "neutron", "wavelengths": [1.594, 1.594], "ratio": 0.0, "cthm": 0.0,
      "range": [10.0, 0.05, 125.0], "wdt": 20.0, "zero": 0.0, "bkpos": 70.0, "data_layout": "free", "seed": 5000}
PROFILE = {"U": 0.20, "V": -0.25, "W": 0.22, "shape1": 0.12, "X": 0.0}


def group_sites(m, uc):
    R = rz(math.radians(m["phi"])) @ ry(math.radians(m["theta"])) @ rz(math.radians(m["chi"]))
    sites = [tuple(m["centre"])]
    for t, p in O_DIRECTIONS:
        t, p = math.radians(t), math.radians(p)
        v = m["so"] * np.array([math.sin(t) * math.cos(p), math.sin(t) * math.sin(p), math.cos(t)])
        sites.append(tuple(np.array(uc.fractionalize(tuple(R @ v))) + np.array(m["centre"])))
    return sites


def structure(m):
    cs = crystal.symmetry(unit_cell=tuple(CELL), space_group_symbol="P 21 21 21")
    sc = flex.xray_scatterer()
    sc.append(xray.scatterer(label="K", site=tuple(m["k"]), b=m["b_k"], scattering_type="K"))
    for i, site in enumerate(group_sites(m, cs.unit_cell())):
        sc.append(xray.scatterer(label="S1" if i == 0 else "S%d" % (i + 1), site=site, b=m["b_group"],
                                 scattering_type="S" if i == 0 else "O"))
    return xray.structure(crystal_symmetry=cs, scatterers=sc)


def control_file(m):
    """The control file of model m (angles in degrees)."""
    c = m["centre"]
    lines = [EX["title"],
             "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
             "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
             "!",
             "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
             "   0   0   1   0   1   0   0   0   0   3   0   0   0   0   0   0   0",
             "!",
             "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1",
             " 1.594000 1.594000  0.00000   70.000 20.0000  0.0000  0.0000    0.00    0.0000  0.0000",
             "!",
             "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
             " 20  0.10  1.00  1.00  1.00  1.00     10.0000   0.050000    125.0000   0.000   0.000",
             "!",
             "      16    !Number of refined parameters",
             "!",
             "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
             "   0.0000    0.00   0.0000    0.00   0.0000    0.00 0.000000    0.00   0",
             "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
             "  " + "".join("%12.4f" % v for v in m["background"]),
             "       21.00       31.00       41.00        0.00        0.00        0.00",
             "!-------------------------------------------------------------------------------",
             "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
             "!-------------------------------------------------------------------------------",
             "KSO4 rigid SO4",
             "!",
             "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
             "   6   0   0 0.0 0.0 1.0   4   0   0   0   0       540.680    0   5   0",
             "!",
             "P 21 21 21               <--Space group symbol",
             "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc",
             "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND",
             "K      K       %8.5f %8.5f %8.5f %8.5f  1.00000                      0  0  0  0" % (
                 m["k"][0], m["k"][1], m["k"][2], m["b_k"]),
             "                 51.00    61.00    71.00    81.00     0.00",
             "S1     S       0.00000  0.00000  0.00000 %8.5f  1.00000  1.00000 %9.3f %9.3f  0" % (
                 m["b_group"], m["theta"], m["phi"]),
             "                  0.00     0.00     0.00    91.00     0.00     0.00   101.00   111.00",
             "      0.00000    0.000    0.000 %8.5f %8.5f %8.5f %9.3f    0.000     1     0" % (c[0], c[1], c[2], m["chi"]),
             "         0.00     0.00     0.00   121.00   131.00   141.00   151.00"]
    for i, (t, p) in enumerate(O_DIRECTIONS):
        lines += ["S%d     O       0.00000  0.00000  0.00000 %8.5f  1.00000           0   0   0         0" % (
                      i + 2, m["b_group"]),
                  "                  0.00     0.00     0.00    91.00     0.00",
                  "      %7.5f %8.3f %8.3f" % (m["so"], t, p),
                  "       161.00     0.00     0.00"]
    lines += ["!-------> Profile Parameters for Pattern #  1",
              "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
              "  %12.5f   %7.5f   0.00000   0.00000   0.00000   0.00000       0" % (m["scale"], PROFILE["shape1"]),
              "       11.00        0.00        0.00        0.00        0.00        0.00",
              "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
              "   %8.6f  %9.6f   %8.6f   0.000000   0.000000   0.000000   0.000000    0" % (
                  PROFILE["U"], PROFILE["V"], PROFILE["W"]),
              "       0.00       0.00       0.00       0.00       0.00       0.00       0.00",
              "!     a          b         c        alpha      beta       gamma      #Cell Info",
              "   %8.6f   %8.6f   %8.6f  90.000000  90.000000  90.000000" % tuple(CELL[:3]),
              "       0.00       0.00       0.00       0.00       0.00       0.00",
              "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4",
              "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
              "     0.00     0.00     0.00     0.00     0.00     0.00",
              "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
              "    10.000     125.000       1"]
    return "\n".join(lines) + "\n"


def main():
    root = os.path.abspath(os.path.join(HERE, "..", ".."))
    folder = os.path.join(root, "examples", NAME)
    os.makedirs(folder, exist_ok=True)
    xs = structure(TRUE)
    refl = mx.reflections(xs, "neutron", EX["wavelengths"][0], mx.LAST_TWO_THETA)
    tmin, step, tmax = EX["range"]
    n = int(round((tmax - tmin) / step)) + 1
    x = tmin + step * np.arange(n)
    ex = dict(EX, background=TRUE["background"], phases=[dict(PROFILE, scale=TRUE["scale"])])
    bkg, bragg = mx.calculate(ex, [refl], x)
    y = bkg + bragg
    counts = np.random.default_rng(EX["seed"]).poisson(y).astype(float)
    mx.write_data(os.path.join(folder, JOB + ".dat"), ex, x, counts)
    with open(os.path.join(folder, JOB + ".pcr"), "w") as f:
        f.write(control_file(START))
    with open(os.path.join(mx.TEST_DATA, NAME + "_true.pcr"), "w") as f:
        f.write(control_file(TRUE))
    chi2 = float(np.sum((counts - y) ** 2 / np.maximum(counts, 1.0)) / (n - 16))
    record = {"name": NAME, "job": JOB, "title": EX["title"], "points": n, "seed": EX["seed"],
              "refined_parameters": 16, "chi2_of_true_model": chi2, "true": TRUE, "start": START,
              "o_directions_degrees": O_DIRECTIONS, "profile": PROFILE, "cell": CELL}
    with open(os.path.join(folder, "true_values.json"), "w") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
    with open(os.path.join(folder, "README.md"), "w") as f:
        f.write("# KSO4 with a rigid SO4 tetrahedron (neutrons, simulated)\n\n"
                "A rigid-body refinement: the SO4 anion of this potassium sulfate model (P 21 21 21) is one\n"
                "group, S at its centre and the four O at a common S-O distance in tetrahedral directions.\n"
                "The pattern was computed by `tools/rigid_bodies/make_example.py` with cctbx from the\n"
                "expanded atoms, with Poisson noise. The control file starts from a moved model; the run\n"
                "refines the group's centre (Xo, Yo, Zo), its three angles (THETA, PHI, CHI), the S-O\n"
                "distance (one parameter shared by the r of the four O), the K position, two B values, the\n"
                "scale and three background terms.\n\n"
                "Run it with `build/release/refinement/main/ks2k kso4` in a copy of this folder; the\n"
                "`.ort` file `kso41.ort` lists the free atom K with its position and betas.\n\n"
                "True values (angles in degrees, distance in angstroms): centre %s, theta %.1f, phi %.1f,\n"
                "chi %.1f, S-O %.3f; K at %s.\n" % (TRUE["centre"], TRUE["theta"], TRUE["phi"], TRUE["chi"],
                                                     TRUE["so"], TRUE["k"]))
    print("%s: %d points, %d reflections, chi2 of the true model %.3f, max counts %.0f" % (
        NAME, n, len(refl), chi2, counts.max()))


if __name__ == "__main__":
    main()
