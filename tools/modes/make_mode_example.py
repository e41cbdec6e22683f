#!/usr/bin/python3
"""Writes the symmetry-mode example of examples/ with an independent calculation.

Usage (from the repository root):
  /usr/bin/python3 tools/modes/make_mode_example.py

The structure is anglesite PbSO4 (Pnma) described as a parent structure plus one displacive
mode: the parent positions of the control file's atom list, moved by the amplitude A times
the mode's polarisation vectors (fractional units) and coefficients,

  x_j = x0_j + A * Coeff_k * V_k        for every mode line k of atom j.

numpy builds the displaced positions from the same vectors that the control file holds;
python3-cctbx gives the structure factors of the displaced structure, and the pattern is
summed with the profile model of tools/examples/make_examples.py (the same conventions, the
same Cu K-alpha1/K-alpha2 pseudo-Voigt sum, Poisson noise with a fixed seed).

It writes, in examples/pbso4_modes_xray/:
  pbso4m.pcr         the control file: the amplitude starts from half its true value (at 0
                     the structure has extra pseudo-symmetry, and the intensities of the
                     reflections it extinguishes have no first derivative there)
  pbso4m.dat         the simulated pattern
  true_values.json   the amplitude, the parent and the displaced positions
  README.md
"""

import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "examples"))
import make_examples as mx  # noqa: E402

ROOT = mx.ROOT
FOLDER = os.path.join(ROOT, "examples", "pbso4_modes_xray")
JOB = "pbso4m"
AMPLITUDE = 0.20
START = 0.5 * AMPLITUDE

# The parent structure: the true anglesite positions with Pb and O1 moved back along the mode.
PARENT = [
    # label, typ, x, y, z, Biso
    ("Pb", "PB", 0.16790, 0.25, 0.16700, 1.40),
    ("S", "S", 0.06540, 0.25, 0.68410, 0.60),
    ("O1", "O", 0.90820, 0.25, 0.57510, 1.80),
    ("O2", "O", 0.19350, 0.25, 0.54320, 1.60),
    ("O3", "O", 0.08110, 0.02720, 0.80860, 1.30),
]
# Mode lines: amplitude number, atom, irreducible representation, coefficient, vector.
MODE_LINES = [
    (1, "Pb", "GM1+", 0.1, (1.0, 0.0, 0.0)),
    (1, "O1", "GM1+", 0.1, (0.0, 0.0, 1.0)),
]


def displaced(amplitude):
    """The positions of the atom list moved by the amplitude along the mode lines."""
    out = []
    for label, typ, x, y, z, b in PARENT:
        r = np.array([x, y, z])
        for nm, atm, _irrep, coeff, v in MODE_LINES:
            if atm == label:
                r = r + amplitude * coeff * np.array(v)
        out.append((label, typ, *r.tolist(), b))
    return out


def example():
    ex = mx.pbso4_xray()
    ex["name"] = "pbso4_modes_xray"
    ex["job"] = JOB
    ex["title"] = "PbSO4 by one displacive symmetry mode, Cu Ka1/Ka2 X-rays, simulated"
    ex["seed"] = 20261228
    ph = ex["phases"][0]
    ph["atoms"] = [(l, t, x, y, z, b, 1.0, None) for l, t, x, y, z, b in displaced(AMPLITUDE)]
    return ex


def control_file(ex, atoms, amplitude):
    ph = ex["phases"][0]
    tmin, step, tmax = ex["range"]
    lines = [ex["title"],
             "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
             "   0   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
             "!",
             "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
             "   0   0   1   0   1   0   0   0   0   3  10   0   0   0   0   0   0",
             "!",
             "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1",
             f"{ex['wavelengths'][0]:9.6f}{ex['wavelengths'][1]:9.6f}{ex['ratio']:9.5f}{ex['bkpos']:9.3f}"
             f"{ex['wdt']:8.4f}{ex['cthm']:8.4f}{0.0:8.4f}{0.0:8.2f}{0.0:10.4f}{0.0:8.4f}",
             "!",
             "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
             f"{20:3d}{0.1:6.2f}{1.0:6.2f}{1.0:6.2f}{1.0:6.2f}{1.0:6.2f}{tmin:12.4f}{step:11.6f}{tmax:12.4f}"
             f"{0.0:8.3f}{0.0:8.3f}",
             "!",
             "       7    !Number of refined parameters",
             "!",
             "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
             f"{ex['zero']:9.4f}{11.0:8.2f}{0.0:9.4f}{0.0:8.2f}{0.0:9.4f}{0.0:8.2f}{0.0:9.6f}{0.0:8.2f}{0:4d}",
             "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
             "".join(f"{b:12.4f}" for b in ex["background"]),
             "".join(f"{c:12.2f}" for c in [21.0, 31.0, 41.0, 51.0, 0.0, 0.0]),
             "!-------------------------------------------------------------------------------",
             "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
             "!-------------------------------------------------------------------------------",
             "PbSO4 by symmetry modes",
             "!",
             "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
             f"{len(atoms):4d}   0   0 0.0 0.0 1.0   6   0   0   0   0{ph['atz']:14.3f}    0   5   0",
             "!",
             f"{ph['group']:<25s}<--Space group symbol",
             "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes"]
    order = 8  # the general multiplicity of Pnma
    for label, typ, x, y, z, b in atoms:
        mult = 8 if label == "O3" else 4
        lines.append(f"{label:<7s}{typ:<6s}{x:9.5f}{y:9.5f}{z:9.5f}{b:9.4f}{mult / order:10.6f}   0   0   0    0")
        lines.append(" " * 13 + mx.fmt_codes([0.0] * 5))
    lines += ["! Polarisation Vectors of Symmetry Modes for each atom",
              f"V_MODES {len(MODE_LINES):4d}",
              "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff"]
    for nm, atm, irrep, coeff, v in MODE_LINES:
        lines.append(f"{nm:4d}  {atm:<6s}  {irrep:<12s}  {v[0]:10.6f}{v[1]:10.6f}{v[2]:10.6f}{coeff:12.6f}")
    lines += ["! Amplitudes of Symmetry Modes",
              "A_MODES    1        1",
              f"      {'GM1+_A1':<14s}{amplitude:14.6f}{71.0:14.6f}"]
    lines += ["!-------> Profile Parameters for Pattern #  1",
              "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
              f"{ph['scale']:14.6g}{ph['shape1']:10.5f}{0.0:10.5f}{0.0:10.5f}{0.0:10.5f}{0.0:10.5f}{0:8d}",
              mx.fmt_codes([61.0, 0.0, 0.0, 0.0, 0.0, 0.0], 12),
              "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
              f"{ph['U']:11.6f}{ph['V']:11.6f}{ph['W']:11.6f}{ph['X']:11.6f}{0.0:11.6f}{0.0:11.6f}{0.0:11.6f}{0:5d}",
              mx.fmt_codes([0.0] * 7, 11),
              "!     a          b         c        alpha      beta       gamma      #Cell Info",
              "".join(f"{c:11.6f}" for c in ph["cell"]),
              mx.fmt_codes([0.0] * 6, 11),
              "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4",
              "".join(f"{0.0:9.5f}" for _ in range(6)),
              mx.fmt_codes([0.0] * 6),
              "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
              f"{tmin:11.3f}{tmax:13.3f}{1:8d}"]
    return "\n".join(lines) + "\n"


def main():
    os.makedirs(FOLDER, exist_ok=True)
    ex = example()
    tmin, step, tmax = ex["range"]
    n = int(round((tmax - tmin) / step)) + 1
    x = tmin + step * np.arange(n)
    xs, _atoms = mx.build_structure(ex["phases"][0], ex["radiation"])
    refl = mx.reflections(xs, ex["radiation"], max(ex["wavelengths"]), mx.LAST_TWO_THETA)
    bkg, bragg = mx.calculate(ex, [refl], x)
    ycalc = bkg + bragg
    counts = np.random.default_rng(ex["seed"]).poisson(ycalc).astype(float)
    mx.write_data(os.path.join(FOLDER, JOB + ".dat"), ex, x, counts)
    with open(os.path.join(FOLDER, JOB + ".pcr"), "w") as f:
        f.write(control_file(ex, PARENT, START))
    record = {
        "name": ex["name"], "job": JOB, "title": ex["title"], "seed": ex["seed"], "points": n,
        "amplitude": {"name": "GM1+_A1", "true": AMPLITUDE, "start": START},
        "mode_lines": [{"Nm": nm, "Atm": atm, "Irrep": irrep, "Coeff": c, "V": list(v)}
                       for nm, atm, irrep, c, v in MODE_LINES],
        "parent": [{"label": l, "xyz": [xx, yy, zz], "biso": b} for l, _t, xx, yy, zz, b in PARENT],
        "displaced": [{"label": l, "xyz": [xx, yy, zz]} for l, _t, xx, yy, zz, _b in displaced(AMPLITUDE)],
    }
    with open(os.path.join(FOLDER, "true_values.json"), "w") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
    with open(os.path.join(FOLDER, "README.md"), "w") as f:
        f.write(f"""# PbSO4 refined by one symmetry-mode amplitude

Anglesite PbSO4 (Pnma) described as a parent structure plus one displacive mode (phase job
code Jbt = 6): the atom list holds the parent positions, the block `V_MODES` the mode's
polarisation vectors on Pb (along x) and O1 (along z), each with coefficient 0.1, and the
block `A_MODES` its amplitude, which is refined with the scale, the zero shift and the
background. Cu K-alpha1/K-alpha2 X-rays, {n} points; the pattern was made by
`tools/modes/make_mode_example.py` (python3-cctbx structure factors of the displaced
structure, Poisson noise), not by this program.

The amplitude starts from {START:.2f}; its true value is {AMPLITUDE:.2f}. At the end the
program writes `pbso4m_1.qkd` (the final structure, the displaced positions), one viewer file
per mode (`pbso4m_1_mode_1.vtl`) and the parent structure `pbso4m_parent.cif`.

Run it with `examples/run_examples.sh`, or in a copy of this folder: `ks2k pbso4m`.
""")
    print(f"{ex['name']}: {n} points, {len(refl)} reflections, max counts {counts.max():.0f}")


if __name__ == "__main__":
    main()
