#!/usr/bin/python3
"""Writes the bundled single-crystal example of examples/ with an independent calculation.

Usage (from the repository root):
  /usr/bin/python3 tools/examples/make_single_crystal_example.py

It writes, in examples/pyrite_single_crystal_neutron/:
  pyrite.pcr         the control file, starting from a perturbed model
  pyrite.int         the simulated integrated intensities (F^2 and sigma)
  true_values.json   every parameter the data were made with, and the starting values
  README.md          what the example is, how to run it, and the true values
and, for the tests of refinement/examples_check, in refinement/examples_check/tests/data/:
  pyrite_single_crystal_neutron_true.pcr   the same control file holding the true model
  pyrite_single_crystal_neutron_fit.txt    the weighted least-squares minimum of these data
                                           found by scipy on the same model (value, esd)

The crystal is pyrite FeS2 (Pa-3, Fe on 4a, S on 8c at x,x,x), measured with neutrons of
0.84 A to sin(theta)/lambda = 0.7. The structure factors come from Debian's python3-cctbx
(1992 Neutron News scattering lengths, in units of 1e-12 cm like the program's table); the
unique reflections of the Laue class m-3 come from cctbx's miller.build_set. The observed
intensity of a reflection is

  I = S * |F|^2 * y,   y = 1 / sqrt(1 + Ext * 0.001 * lambda^3 * |F|^2 / sin(2 theta))

with S the Scale of the control file and y the isotropic extinction factor of the program's
extinction model 1 (the SHELX form, |F|^2 without the scale). Each intensity carries
sigma = 0.02 I + 1 and a Gaussian draw of that sigma with a fixed seed.
"""

import json
import math
import os

import numpy as np
from scipy.optimize import least_squares
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NAME = "pyrite_single_crystal_neutron"
JOB = "pyrite"
FOLDER = os.path.join(ROOT, "examples", NAME)
TEST_DATA = os.path.join(ROOT, "refinement", "examples_check", "tests", "data")
SEED = 20261219
WAVELENGTH = 0.84
STOL_MAX = 0.7
CELL = 5.4179
TITLE = "FeS2 (pyrite), single crystal, neutrons 0.84 A, simulated"
# cctbx gives neutron scattering lengths in fm; the program's table holds them in 1e-12 cm.
NEUTRON_LENGTH_UNIT = 0.1
GENERAL_MULTIPLICITY = 24
# The program's symbolic names of the refined parameters.
NAMES = {"scale": "Scale1", "x_S": "X_S", "B_Fe": "Biso_Fe", "B_S": "Biso_S", "ext": "Ext1"}

TRUE = {"scale": 20.0, "x_S": 0.38484, "B_Fe": 0.28, "B_S": 0.42, "ext": 12.0}
START = {"scale": 17.0, "x_S": 0.38100, "B_Fe": 0.60, "B_S": 0.80, "ext": 4.0}


def structure(model):
    symm = crystal.symmetry(unit_cell=(CELL, CELL, CELL, 90, 90, 90), space_group_symbol="P a -3")
    xs = xray.structure(crystal_symmetry=symm, scatterers=flex.xray_scatterer([
        xray.scatterer("Fe", site=(0.0, 0.0, 0.0), b=model["B_Fe"], scattering_type="Fe"),
        xray.scatterer("S", site=(model["x_S"],) * 3, b=model["B_S"], scattering_type="S"),
    ]))
    xs.scattering_type_registry(table="neutron")
    return xs


def intensities(model):
    xs = structure(model)
    d_min = 1.0 / (2.0 * STOL_MAX)
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=d_min)
    ms = ms.sort(by_value="resolution")
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    f2 = np.abs(np.array(f.data())) ** 2 * NEUTRON_LENGTH_UNIT ** 2
    d = np.array(ms.d_spacings().data())
    sin_theta = WAVELENGTH / (2.0 * d)
    sin_2theta = np.sin(2.0 * np.arcsin(sin_theta))
    y = 1.0 / np.sqrt(1.0 + model["ext"] * 0.001 * WAVELENGTH ** 3 * f2 / sin_2theta)
    return list(ms.indices()), f2, y, model["scale"] * f2 * y


def control_file(model):
    occ_fe = 4.0 / GENERAL_MULTIPLICITY
    occ_s = 8.0 / GENERAL_MULTIPLICITY
    lines = [
        TITLE,
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0",
        "!",
        "!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0",
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        " 20  0.05  1.00  1.00  1.00  1.00      0.0000   0.100000    180.0000   0.000   0.000",
        "!",
        "       5    !Number of refined parameters",
        "!-------------------------------------------------------------------------------",
        "!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00",
        "!-------------------------------------------------------------------------------",
        "FeS2",
        "!",
        "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More",
        "   2   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000    0   0   0",
        "!",
        "P a -3                   <--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
        f"Fe     FE      0.00000  0.00000  0.00000  {model['B_Fe']:7.4f}  {occ_fe:8.6f}   0   0   0    0",
        "                  0.00     0.00     0.00    31.00     0.00",
        f"S      S       {model['x_S']:7.5f}  {model['x_S']:7.5f}  {model['x_S']:7.5f}  {model['B_S']:7.4f}  {occ_s:8.6f}   0   0   0    0",
        "                 21.00    21.00    21.00    41.00     0.00",
        "!-------> Profile Parameters for Pattern #  1",
        "!  Scale        Factor2   Factor3   Factor4   Factor5   Factor6   Nsf",
        f"  {model['scale']:12.5f}   0.00000   0.00000   0.00000   0.00000   0.00000       0",
        "      11.00        0.00        0.00        0.00        0.00        0.00",
        "!  Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7    Ext-Model",
        f"  {model['ext']:9.5f}  0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    1",
        "     51.00       0.00       0.00       0.00       0.00       0.00       0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        f"   {CELL:8.6f}   {CELL:8.6f}   {CELL:8.6f}  90.000000  90.000000  90.000000",
        "       0.00       0.00       0.00       0.00       0.00       0.00",
        "!  Bov      Ext8      Ext9      Ext10     Ext11",
        "  0.00000  0.00000  0.00000  0.00000  0.00000",
        "     0.00     0.00     0.00     0.00     0.00",
    ]
    return "\n".join(lines) + "\n"


def write_int(path, hkl, iobs, sigma):
    with open(path, "w") as f:
        f.write(TITLE + "\n")
        f.write("(3i4,2f12.3,i4)\n")
        f.write(f"{WAVELENGTH:8.4f}   0   0\n")
        for (h, k, l), i, s in zip(hkl, iobs, sigma):
            f.write(f"{h:4d}{k:4d}{l:4d}{i:12.3f}{s:12.3f}{1:4d}\n")


def fit(iobs, sigma):
    """The weighted least-squares minimum from the start, and esds scaled by chi2."""
    keys = list(TRUE)

    def residuals(p):
        return (iobs - intensities(dict(zip(keys, p)))[3]) / sigma

    r = least_squares(residuals, [START[k] for k in keys], x_scale=[1.0, 0.001, 0.1, 0.1, 1.0],
                      xtol=1e-12, ftol=1e-12)
    chi2 = float(np.sum(r.fun ** 2) / (len(iobs) - len(keys)))
    esd = np.sqrt(np.diag(np.linalg.inv(r.jac.T @ r.jac)) * chi2)
    return {k: (float(v), float(e)) for k, v, e in zip(keys, r.x, esd)}, chi2


def main():
    rng = np.random.default_rng(SEED)
    hkl, f2, y, icalc = intensities(TRUE)
    sigma = 0.02 * icalc + 1.0
    iobs = icalc + rng.normal(0.0, 1.0, len(icalc)) * sigma
    os.makedirs(FOLDER, exist_ok=True)
    write_int(os.path.join(FOLDER, JOB + ".int"), hkl, iobs, sigma)
    with open(os.path.join(FOLDER, JOB + ".pcr"), "w") as f:
        f.write(control_file(START))
    with open(os.path.join(TEST_DATA, NAME + "_true.pcr"), "w") as f:
        f.write(control_file(TRUE))
    n, npar = len(icalc), len(TRUE)
    chi2_true = float(np.sum(((iobs - icalc) / sigma) ** 2) / (n - npar))
    record = {"name": NAME, "job": JOB, "title": TITLE, "radiation": "neutron", "wavelength": WAVELENGTH,
              "sintheta_over_lambda_max": STOL_MAX, "space_group": "P a -3", "cell": CELL, "seed": SEED,
              "reflections": n, "true": TRUE, "start": START, "chi2_of_true_model": chi2_true,
              "least_extinction_factor": float(y.min())}
    best, chi2_best = fit(iobs, sigma)
    with open(os.path.join(TEST_DATA, NAME + "_fit.txt"), "w") as f:
        f.write(f"# weighted least-squares minimum of {JOB}.int (scipy on the cctbx model): name value esd\n")
        for k, (v, e) in best.items():
            f.write(f"{NAMES[k]} {v:.8g} {e:.6g}\n")
        f.write(f"chi2 {chi2_best:.6g}\n")
    with open(os.path.join(FOLDER, "true_values.json"), "w") as f:
        json.dump(record, f, indent=1)
        f.write("\n")
    with open(os.path.join(FOLDER, "README.md"), "w") as f:
        f.write(readme(record))
    print(f"{NAME}: {n} reflections, least extinction factor {y.min():.3f}, chi2 of the true model {chi2_true:.3f}")


def readme(record):
    t, s = record["true"], record["start"]
    rows = "\n".join(f"| {k} | {t[k]} | {s[k]} |" for k in t)
    return f"""# {TITLE}

Integrated neutron intensities (F^2 and sigma) of a pyrite FeS2 crystal (Pa-3, a = {CELL} A),
{record['reflections']} unique reflections of the Laue class m-3 to sin(theta)/lambda = {STOL_MAX} at
lambda = {WAVELENGTH} A, with isotropic extinction (extinction model 1, the strongest reflection
reduced to {record['least_extinction_factor']:.2f} of its kinematic intensity) and Gaussian noise
(sigma = 0.02 I + 1, seed {SEED}). Made by `tools/examples/make_single_crystal_example.py`
with cctbx.

Run it with `examples/run_examples.sh`, or in a copy of this folder with `ks2k pyrite`. The
refinement starts from a perturbed model and refines the scale, the S coordinate x, the
two B factors and the extinction parameter; a refinement that reaches the true model ends
with chi2 near {record['chi2_of_true_model']:.2f}.

| parameter | true | start |
|---|---|---|
{rows}

Occupancies are given as (site multiplicity) / (general multiplicity): 4/24 for Fe, 8/24 for S.
"""


if __name__ == "__main__":
    main()
