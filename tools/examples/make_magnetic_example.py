#!/usr/bin/python3
"""Writes the bundled antiferromagnet example examples/antiferromagnet_mno_neutron.

Usage (from the repository root):
  /usr/bin/python3 tools/examples/make_magnetic_example.py

MnO below its Neel temperature: the rock-salt structure (F m -3 m, Mn at 0,0,0 and O at
1/2,1/2,1/2) and the type-II antiferromagnetic order of the Mn2+ moments, ferromagnetic
(111) sheets stacked antiparallel, propagation vector k = (1/2,1/2,1/2). A constant-
wavelength neutron pattern (1.54 A) holds both: the nuclear reflections of the chemical
cell and the magnetic satellites at G + k.

The pattern is calculated here, independently of the refinement program:
  - the nuclear part by python3-cctbx, with the conventions of tools/examples/make_examples.py
    (scale S, multiplicity, the neutron geometric factor 1/(2 sin^2 theta cos theta), |F|^2
    of the chemical cell in 10^-12 cm, the pseudo-Voigt of the Caglioti widths, the
    polynomial background of model 0, Poisson counts of a fixed seed);
  - the magnetic part by a numpy transcription of the magnetic interaction vector: the
    explicit 2a x 2a x 2a magnetic cell with its 32 Mn moments m_j = m cos(2 pi k.R_j) (R_j
    the lattice translation of the F-centred chemical cell that carries atom j), the
    magnetic structure factor M(Q) = p f(Q) exp(-B s^2) sum_j m_j exp(2 pi i Q.r_j),
    p = 0.2695 10^-12 cm per Bohr magneton, f the <j0> form factor of Mn2+ of
    python3-periodictable, and the intensity |M_perp|^2 = |M - (M.e) e|^2 (e = Q/|Q|) per
    chemical cell (divided by 8^2 for the eight chemical cells of the magnetic cell). The
    powder average is the sum of that intensity over every Q of the magnetic cell's
    reciprocal lattice in a shell of equal |Q|: every arm of the star of k and every
    equivalent reflection. The magnetic peaks take the scale and the profile of the nuclear
    ones (one sample, one instrument).

The control file describes the magnetic structure as a magnetic phase of its own: the
operator x,y,z of the face-centred lattice (F -1) with the Fourier component (Rx, Ry, 0)
on k, Ry tied to -Rx, so that the direction stays the generator's [1 -1 0] and the moment
magnitude is refined. It shares the scale, the widths and the cell with the nuclear phase.
The run starts from a perturbed model.

For the tests of refinement/examples_check it writes in refinement/examples_check/tests/data:
  antiferromagnet_mno_neutron_true.pcr   the control file holding the true model
  antiferromagnet_mno_neutron_magnetic_reflections.txt   per magnetic shell: 2theta, d,
                                         number of Q vectors and summed |M_perp|^2
"""

import json
import math
import os
import sys

import numpy as np
import periodictable as pt

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_examples as mx  # noqa: E402

ROOT = mx.ROOT
TEST_DATA = mx.TEST_DATA
NAME, JOB = "antiferromagnet_mno_neutron", "mno"
K_MAG = 0.26954200863838196  # 10^-12 cm per Bohr magneton
MN2 = pt.elements.Mn.ion[2]

A = 4.4448
MOMENT = 4.60  # Bohr magnetons along [1 -1 0]
RX = MOMENT / math.sqrt(2.0)
K = np.array([0.5, 0.5, 0.5])
B_MN, B_O = 0.45, 0.62

EX = {
    "name": NAME, "job": JOB,
    "title": "MnO antiferromagnet (type II, k = 1/2 1/2 1/2), neutrons 1.54 A, simulated",
    "radiation": "neutron", "wavelengths": [1.54, 1.54], "ratio": 0.0, "cthm": 0.0,
    "range": [10.0, 0.05, 150.0], "wdt": 20.0, "zero": 0.045,
    "bkpos": 70.0, "background": [380.0, 30.0, -55.0, 20.0, 0.0, 0.0],
    "data_layout": "free", "seed": 20261229,
    "phases": [{
        "name": "MnO nuclear", "group": "F m -3 m", "cell": [A, A, A, 90, 90, 90],
        "scale": 4.0, "U": 0.30, "V": -0.45, "W": 0.32, "shape1": 0.08, "X": 0.0,
        "atoms": [("Mn", "MN", 0.0, 0.0, 0.0, B_MN, 1.0, None), ("O", "O", 0.5, 0.5, 0.5, B_O, 1.0, None)],
        "atz": 4 * 70.937,
    }],
}
START = {"scale": 0.75, "U": 1.5, "W": 1.3, "shape1": 0.05, "cell": 1.0006, "biso": 0.3, "rx": 3.0}


def form_factor(s2):
    ff = MN2.magnetic_ff[MN2.charge]
    return float(ff.j0_Q(4.0 * math.pi * math.sqrt(s2)))


def magnetic_cell():
    """The 32 Mn of the 2a magnetic cell: fractional positions in it and moments (cube axes)."""
    m = np.array([RX, -RX, 0.0])
    fcc = [np.array(v, float) for v in ((0, 0, 0), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5))]
    atoms = []
    for i in range(2):
        for j in range(2):
            for k in range(2):
                for f in fcc:
                    R = f + np.array([i, j, k], float)
                    atoms.append((R / 2.0, math.cos(2.0 * math.pi * K @ R) * m))
    return atoms


def magnetic_intensity(Q, atoms):
    """|M_perp(Q)|^2 per chemical cell of the scattering vector Q (chemical-cell units)."""
    s2 = Q @ Q / (4.0 * A * A)
    f = K_MAG * form_factor(s2) * math.exp(-B_MN * s2)
    M = np.zeros(3, complex)
    for x, mom in atoms:
        M += f * mom * np.exp(2j * math.pi * (2.0 * Q) @ x)
    e = Q / math.sqrt(Q @ Q)
    perp = M - (M @ e) * e
    return float(np.real(np.vdot(perp, perp))) / 64.0


def magnetic_reflections(lam, two_theta_max):
    """Shells of the magnetic reflections: d, number of Q vectors and summed intensity."""
    atoms = magnetic_cell()
    shells = {}
    n = int(math.ceil(2.0 * A / lam * 2.0)) + 2
    for a in range(-n, n + 1, 1):
        for b in range(-n, n + 1, 1):
            for c in range(-n, n + 1, 1):
                if not (a % 2 and b % 2 and c % 2):
                    continue  # G + k: three odd doubled indices
                Q = np.array([a, b, c], float) / 2.0
                d = A / math.sqrt(Q @ Q)
                if lam / (2.0 * d) >= math.sin(math.radians(two_theta_max / 2.0)):
                    continue
                key = a * a + b * b + c * c
                sh = shells.setdefault(key, {"d": d, "n": 0, "f2": 0.0})
                sh["n"] += 1
                sh["f2"] += magnetic_intensity(Q, atoms)
    out = [dict(v, mult=1, hkl=None) for v in shells.values()]
    out.sort(key=lambda r: -r["d"])
    return out


def magnetic_phase_lines(number, model, codes_of):
    sc, eta, u, v, w, a_code, b_code, rx_code = codes_of
    lines = ["!-------------------------------------------------------------------------------",
             f"!  Data for PHASE number:   {number}  ==> Current R_Bragg for Pattern#  1:     0.00",
             "!-------------------------------------------------------------------------------",
             "MnO magnetic",
             "!",
             "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
             f"{1:4d}{0:4d}{0:4d}{0.0:4.1f}{0.0:4.1f}{1.0:4.1f}{1:4d}{0:4d}{1:4d}{0:4d}{0:4d}{0.0:14.3f}{1:7d}{5:4d}{0:4d}",
             "!",
             "F -1                     <--Space group symbol",
             "!Nsym Cen Laue MagMat",
             "   1   1   1   1",
             "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3",
             "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000",
             "   1   0   0   0   1   0   0   0   1   0.000000",
             "!Atom   Typ  Mag Vek    X      Y      Z      Biso    Occ      Rx      Ry      Rz",
             f"Mn     MMN2   1   0  0.0000 0.0000 0.0000 {model['b_mn']:7.4f} 1.0000 {model['rx']:8.4f}"
             f"{-model['rx']:8.4f}  0.0000",
             f"                      0.00   0.00   0.00 {b_code:7.2f}   0.00 {rx_code:8.2f}{-rx_code:8.2f}    0.00",
             "!      Ix      Iy      Iz    beta11  beta22  beta33   MagPh",
             "   0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000",
             "     0.00    0.00    0.00    0.00    0.00    0.00    0.00",
             ] + mx.profile_lines(model, sc, eta, u, v, w, 0.0, [a_code, a_code, a_code, 0.0, 0.0, 0.0]) + [
             "! Propagation vectors:",
             "   0.5000000   0.5000000   0.5000000          Propagation Vector  1",
             "    0.000000    0.000000    0.000000"]
    return lines


def control_file(model):
    """The control file of `model` (true or starting values) and its number of codes."""
    codes = mx.Codes()
    ex = EX
    tmin, step, tmax = ex["range"]
    lines = mx.job_lines(ex, 2)
    body = mx.pattern_lines(model, codes)
    ph = ex["phases"][0]
    body += mx.phase_header(1, ph, len(model["atoms"]), 5)
    atom_text = []
    for a in model["atoms"]:
        atom_text += mx.atom_lines(a, codes)
    # the Biso code of Mn, shared by the magnetic atom
    b_mn_code = float(atom_text[1].split()[3])
    body += atom_text
    sc = codes.word(codes.new())
    u, v, w, eta = (codes.word(codes.new()) for _ in range(4))
    a_code = codes.word(codes.new())
    body += mx.profile_lines(model, sc, eta, u, v, w, 0.0, [a_code, a_code, a_code, 0.0, 0.0, 0.0])
    rx_code = codes.word(codes.new())
    body += magnetic_phase_lines(2, model, (sc, eta, u, v, w, a_code, b_mn_code, rx_code))
    body += ["!  2Th1/TOF1    2Th2/TOF2  Pattern to plot", f"{tmin:11.3f}{tmax:13.3f}{1:8d}"]
    lines += [f"{codes.n:8d}    !Number of refined parameters", "!"] + body
    return "\n".join(lines) + "\n", codes.n


def main():
    ex = EX
    folder = os.path.join(ROOT, "examples", NAME)
    os.makedirs(folder, exist_ok=True)
    tmin, step, tmax = ex["range"]
    n = int(round((tmax - tmin) / step)) + 1
    x = tmin + step * np.arange(n)
    ph = ex["phases"][0]
    xs, atoms = mx.build_structure(ph, "neutron")
    nuclear = mx.reflections(xs, "neutron", ex["wavelengths"][0], mx.LAST_TWO_THETA)
    magnetic = magnetic_reflections(ex["wavelengths"][0], mx.LAST_TWO_THETA)
    # the magnetic peaks take the scale and the profile of the nuclear phase
    both = dict(ex, phases=[ph, ph])
    bkg, bragg = mx.calculate(both, [nuclear, magnetic], x)
    ycalc = bkg + bragg
    rng = np.random.default_rng(ex["seed"])
    counts = rng.poisson(ycalc).astype(float)
    mx.write_data(os.path.join(folder, JOB + ".dat"), ex, x, counts)

    true = {"zero": ex["zero"], "background": ex["background"], "scale": ph["scale"], "shape1": ph["shape1"],
            "U": ph["U"], "V": ph["V"], "W": ph["W"], "X": 0.0, "cell": ph["cell"], "atoms": atoms, "b_mn": B_MN, "rx": RX}
    start_atoms = [dict(a, biso=round(a["biso"] + START["biso"], 4)) for a in atoms]
    start = dict(true, zero=0.0, background=[ex["background"][0] * 1.2, 0.0, 0.0, 0.0, 0.0, 0.0],
                 scale=float(f"{ph['scale'] * START['scale']:.4g}"), shape1=ph["shape1"] + START["shape1"],
                 U=ph["U"] * START["U"], W=ph["W"] * START["W"],
                 cell=[c * START["cell"] if i < 3 else c for i, c in enumerate(ph["cell"])], atoms=start_atoms,
                 b_mn=start_atoms[0]["biso"], rx=START["rx"])
    text, ncodes = control_file(start)
    with open(os.path.join(folder, JOB + ".pcr"), "w") as f:
        f.write(text)
    text_true, _ = control_file(true)
    with open(os.path.join(TEST_DATA, NAME + "_true.pcr"), "w") as f:
        f.write(text_true)
    with open(os.path.join(TEST_DATA, NAME + "_magnetic_reflections.txt"), "w") as f:
        f.write("# MnO magnetic shells (tools/examples/make_magnetic_example.py): 2theta d nQ sum|M_perp|^2\n")
        for r in magnetic:
            s = ex["wavelengths"][0] / (2.0 * r["d"])
            f.write(f"{2.0 * math.degrees(math.asin(s)):.4f} {r['d']:.6f} {r['n']} {r['f2']:.6e}\n")

    chi2_true = float(np.sum((counts - ycalc) ** 2 / np.maximum(counts, 1.0)) / (n - ncodes))
    record = {
        "name": NAME, "job": JOB, "title": ex["title"], "radiation": "neutron", "wavelength": 1.54,
        "range": ex["range"], "points": n, "seed": ex["seed"], "refined_parameters": ncodes,
        "chi2_of_true_model": chi2_true,
        "true": {"zero": ex["zero"], "bkpos": ex["bkpos"], "background": ex["background"], "scale": ph["scale"],
                 "U": ph["U"], "V": ph["V"], "W": ph["W"], "shape1": ph["shape1"], "a": A,
                 "Biso_Mn": B_MN, "Biso_O": B_O, "moment": MOMENT, "moment_direction": [1, -1, 0],
                 "Rx": RX, "Ry": -RX, "k": [0.5, 0.5, 0.5]},
        "start": {"scale": start["scale"], "U": start["U"], "W": start["W"], "shape1": start["shape1"],
                  "a": start["cell"][0], "Biso_Mn": start["b_mn"], "Biso_O": start_atoms[1]["biso"], "Rx": START["rx"]},
    }
    with open(os.path.join(folder, "true_values.json"), "w") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
    print(f"{NAME}: {n} points, {len(nuclear)} nuclear reflections, {len(magnetic)} magnetic shells, "
          f"{ncodes} refined parameters, chi2 of the true model {chi2_true:.3f}, max counts {counts.max():.0f}")


if __name__ == "__main__":
    main()
