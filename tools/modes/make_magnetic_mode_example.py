#!/usr/bin/python3
"""Writes the magnetic symmetry-mode example of examples/ with an independent calculation.

Usage (from the repository root):
  /usr/bin/python3 tools/modes/make_magnetic_mode_example.py

The structure is the rutile-type antiferromagnet MnF2 (P4_2/mnm, Mn at 2a, F at 4f) with the
Mn moments along c, up at (0,0,0) and down at (1/2,1/2,1/2): the magnetic space group
P4_2'/mnm'. The control file describes it as a phase of symmetry modes (Jbt = -6): the atom
list holds the parent structure with no moment of its own, one displacive mode (F along
[110], amplitude 0, fixed) and one magnetic mode, whose basis vector on Mn is (0, 0, 1/c):
the moment of Mn is the amplitude A times c times 1/c times the coefficient, A Bohr
magnetons along c.

numpy builds the moment from the same basis vector and amplitude and sums, over every
operator of the magnetic group (the time reversal of each operator taken from what it does
to the moment of Mn at the origin), the nuclear structure factor (neutron scattering
lengths) and the magnetic interaction vector M_perp (the <j0> form factor of Mn2+ from the
coefficients of the control file's form-factor code MMN2). Every reflection of the
pattern's range is summed with its own peak (no multiplicities), with the profile model of
tools/examples/make_examples.py (pseudo-Voigt, neutron Lorentz factor), a polynomial
background and Poisson noise with a fixed seed. The intensities are those of a cell, as the
program's of every description of a phase, so the scale is that of the same structure
given as a crystal and magnetic phase (Jbt = 10).

It writes, in examples/mnf2_magnetic_modes_neutron/:
  mnf2.pcr           the control file: the magnetic amplitude starts from half its true value
                     (at 0 the magnetic intensities have no first derivative)
  mnf2.dat           the simulated pattern
  true_values.json   the amplitude, the scale and the moment
and refinement/examples_check/tests/data/mnf2_magnetic_modes_neutron_true.pcr, the control
file of the true model (the end-to-end test reads the true values of the refined parameters
from the listing of its starting values).
"""

import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "examples"))
import make_examples as mx  # noqa: E402

FOLDER = os.path.join(mx.ROOT, "examples", "mnf2_magnetic_modes_neutron")
JOB = "mnf2"
TITLE = "MnF2 antiferromagnet by one magnetic symmetry mode, neutrons 2.4 A, simulated"
SEED = 20261229
K_MAG = 0.26954200863838196
A, C = 4.8734, 3.3099
LAMBDA = 2.4
RANGE = (10.0, 0.05, 150.0)
AMPLITUDE, START = 4.6, 2.3
SCALE = 10.0
PROFILE = {"U": 0.20, "V": -0.30, "W": 0.25, "shape1": 0.10, "X": 0.0}
BACKGROUND = [300.0, -40.0, 30.0]
START_BACKGROUND = [320.0, -20.0, 10.0]
BKPOS = 70.0
MMN2_J0 = (0.422, 17.684, 0.5948, 6.005, 0.0043, -0.609, -0.0219)
# label, form-factor code, position, Biso, occupancy (site over general multiplicity), b (1e-12 cm)
ATOMS = [("Mn", "MMN2", (0.0, 0.0, 0.0), 0.40, 0.125, -0.3730),
         ("F", "F", (0.3050, 0.3050, 0.0), 0.60, 0.25, 0.5654)]
# The reduced operators of P4_2/mnm (the centre at the origin completes the group).
OPERATORS = ["x,y,z", "-x,-y,z", "-y+1/2,x+1/2,z+1/2", "y+1/2,-x+1/2,z+1/2", "-x+1/2,y+1/2,-z+1/2",
             "x+1/2,-y+1/2,-z+1/2", "y,x,-z", "-y,-x,-z"]


def parse(op):
    """Rotation and translation of an operator text."""
    rot, t = np.zeros((3, 3)), np.zeros(3)
    for i, part in enumerate(op.split(",")):
        p = part.replace("-", "+-").split("+")
        for term in p:
            if not term:
                continue
            sign = -1.0 if term.startswith("-") else 1.0
            term = term.lstrip("-")
            if term in "xyz":
                rot[i, "xyz".index(term)] = sign
            else:
                num, den = term.split("/")
                t[i] = sign * float(num) / float(den)
    return rot, t


def time_reversal(rot, t):
    """+1 or -1: what makes the operator take the moment up at the origin to the moment of
    the Mn it reaches (up at the origin, down at the body centre)."""
    image = (rot @ np.zeros(3) + t) % 1.0
    down = np.allclose(image, 0.5)
    m = np.linalg.det(rot) * rot @ np.array([0.0, 0.0, 1.0])
    return (-1.0 if down else 1.0) * (1.0 if m[2] > 0 else -1.0)


def full_group():
    ops = []
    for text in OPERATORS:
        rot, t = parse(text)
        tr = time_reversal(rot, t)
        ops.append((rot, t, tr))
        ops.append((-rot, -t, tr))  # times the centre, which leaves axial vectors as they are
    return ops


def j0(s2):
    a, b, c, d, e, f, g = MMN2_J0
    return a * math.exp(-b * s2) + c * math.exp(-d * s2) + e * math.exp(-f * s2) + g


def intensity(h, ops, amplitude):
    """|F_N|^2 + |M_perp|^2 of reflection h (full group, per cell)."""
    q = np.array([h[0] / A, h[1] / A, h[2] / C])  # Cartesian, |q| = 1/d
    s2 = float(q @ q) / 4.0
    fn = 0.0j
    fm = np.zeros(3, complex)
    moment = np.array([0.0, 0.0, amplitude * C * (1.0 / C) * 1.0])
    for label, _code, x, biso, occ, b in ATOMS:
        x = np.array(x)
        for rot, t, tr in ops:
            ph = np.exp(2j * math.pi * np.dot(h, rot @ x + t))
            fn += b * occ * math.exp(-biso * s2) * ph
            if label == "Mn":
                m = tr * np.linalg.det(rot) * (rot @ moment)  # tetragonal: the rotation is the same in Cartesian axes
                fm += K_MAG * occ * math.exp(-biso * s2) * j0(s2) * m * ph
    e = q / math.sqrt(float(q @ q))
    mp = fm - np.dot(fm, e) * e
    return abs(fn) ** 2 + float(np.real(np.vdot(mp, mp))), s2


def reflections(amplitude):
    ops = full_group()
    d_min = LAMBDA / 2.0
    out = []
    n = int(A / d_min) + 1
    l_max = int(C / d_min) + 1
    for h in range(-n, n + 1):
        for k in range(-n, n + 1):
            for l in range(-l_max, l_max + 1):
                if (h, k, l) == (0, 0, 0):
                    continue
                d = 1.0 / math.sqrt((h * h + k * k) / (A * A) + l * l / (C * C))
                if d < d_min:
                    continue
                f2, _ = intensity((h, k, l), ops, amplitude)
                out.append({"d": d, "mult": 1.0, "f2": f2})
    return out


def control_file(amplitude, scale, background):
    ops = full_group()
    symm = []
    for i, text in enumerate(OPERATORS):
        tr = ops[2 * i][2]
        symm.append(f"SYMM_{i + 1}  {text},{'+1' if tr > 0 else '-1'}")
    p = PROFILE
    lines = [
        TITLE,
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0",
        "!",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   1   0   1   0   0   0   0   3   0   0   0   0   0   0   0",
        "!",
        "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1",
        f" {LAMBDA:8.6f} {LAMBDA:8.6f}  0.00000  {BKPOS:7.3f} 20.0000  0.0000  0.0000    0.00    0.0000  0.0000",
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        f" 20  0.05  1.00  1.00  1.00  1.00     {RANGE[0]:7.4f}   {RANGE[1]:8.6f}    {RANGE[2]:8.4f}   0.000   0.000",
        "!",
        "       5    !Number of refined parameters",
        "!",
        "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
        "   0.0000    0.00   0.0000    0.00   0.0000    0.00 0.000000    0.00   0",
        "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
        "".join(f"{b:12.4f}" for b in (list(background) + [0.0] * 6)[:6]),
        "       21.00       31.00       41.00        0.00        0.00        0.00",
        "!-------------------------------------------------------------------------------",
        "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
        "!-------------------------------------------------------------------------------",
        "MnF2 by symmetry modes",
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth   ATZ  Nvk Npr More",
        "   2   0   0 0.0 0.0 1.0  -6   0   2   0   0     0.0   0   5   0",
        "  P4_2'/mnm'  number:  136.499   <--Magnetic Space Group (BNS symbol and number)",
        "Transform to standard:  a,b,c;0,0,0    <--Basis transformation from current to standard BNS",
        "Parent Space Group: P 42/m n m  IT_number:  136  <--Parent space group",
        "Transform from Parent:  a,b,c;0,0,0   <--Basis transformation from parent to current setting",
        "!  Nsym   Cen  N_Clat  N_Ant",
        f"     {len(OPERATORS)}     2     0     0",
        "! Symmetry operators",
        *symm,
        "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes",
    ]
    for label, code, x, biso, occ, _b in ATOMS:
        nt = 1 if label == "Mn" else 0
        lines.append(f"{label:<6} {code:<4}      1  0  {x[0]:8.5f}  {x[1]:8.5f}  {x[2]:8.5f}  {biso:8.5f}  {occ:8.5f}    {nt}    0")
        lines.append("                          0.00      0.00      0.00      0.00      0.00")
        if nt == 1:
            lines.append("    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar")
            lines.append("       0.00      0.00      0.00      0.00      0.00      0.00      0.00")
    lines += [
        "! Polarisation Vectors of Symmetry Modes for each atom",
        "V_MODES    1",
        "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff",
        "   1  F       GM1+            0.010000  0.010000  0.000000    1.000000",
        "! Basis Vectors of Magnetic Symmetry Modes for each atom",
        "M_MODES    1",
        "! Nm  Atm     Irrep               Mx        My        Mz         Coeff",
        f"   1  Mn      mGM4+           0.000000  0.000000  {1.0 / C:8.6f}    1.000000",
        "! Amplitudes of Symmetry Modes",
        "A_MODES    1        0",
        "      GM1+_A1             0.000000      0.000000",
        "! Amplitudes of Magnetic Symmetry Modes",
        "MA_MODES    1",
        f"      mGM4+_M1            {amplitude:8.6f}     51.000000",
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model",
        f"  {scale:10.4f}   {p['shape1']:7.5f}   0.00000   0.00000   0.00000   0.00000       0",
        "       11.00        0.00        0.00        0.00        0.00        0.00",
        "!       U         V          W           X          Y        GauSiz   LorSiz Size-Model",
        f"   {p['U']:8.6f}  {p['V']:9.6f}   {p['W']:8.6f}   {p['X']:8.6f}   0.000000   0.000000   0.000000    0",
        "       0.00       0.00       0.00       0.00       0.00       0.00       0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        f"   {A:8.6f}   {A:8.6f}   {C:8.6f}  90.000000  90.000000  90.000000",
        "       0.00       0.00       0.00       0.00       0.00       0.00",
        "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4",
        "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000",
        "     0.00     0.00     0.00     0.00     0.00     0.00",
        "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot",
        f"     {RANGE[0]:6.3f}      {RANGE[2]:7.3f}       1",
    ]
    return "\n".join(lines) + "\n"


def main():
    tmin, step, tmax = RANGE
    n = int(round((tmax - tmin) / step)) + 1
    x = tmin + step * np.arange(n)
    ex = {"background": BACKGROUND, "bkpos": BKPOS, "wavelengths": [LAMBDA], "radiation": "neutron", "zero": 0.0,
          "wdt": 20.0, "cthm": 0.0, "phases": [dict(PROFILE, scale=SCALE)]}
    bkg, bragg = mx.calculate(ex, [reflections(AMPLITUDE)], x)
    ycalc = bkg + bragg
    counts = np.random.default_rng(SEED).poisson(ycalc).astype(float)
    os.makedirs(FOLDER, exist_ok=True)
    with open(os.path.join(FOLDER, JOB + ".pcr"), "w") as f:
        f.write(control_file(START, 0.8 * SCALE, START_BACKGROUND))
    # The true model with the same refinement codes, for the end-to-end test.
    with open(os.path.join(mx.TEST_DATA, "mnf2_magnetic_modes_neutron_true.pcr"), "w") as f:
        f.write(control_file(AMPLITUDE, SCALE, BACKGROUND))
    mx.write_data(os.path.join(FOLDER, JOB + ".dat"), {"range": RANGE, "data_layout": "standard", "title": TITLE}, x, counts)
    with open(os.path.join(FOLDER, "true_values.json"), "w") as f:
        json.dump({"name": "mnf2_magnetic_modes_neutron", "job": JOB, "title": TITLE, "seed": SEED, "points": n,
                   "amplitude": {"name": "mGM4+_M1", "true": AMPLITUDE, "start": START},
                   "moment_along_c": AMPLITUDE, "scale": SCALE}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
