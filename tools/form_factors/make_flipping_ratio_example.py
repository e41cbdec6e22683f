#!/usr/bin/python3
"""The bundled flipping-ratio example: a ferromagnet measured with polarised neutrons.

One Fe3+ atom at the origin of a cubic P m -3 m cell (a = 2.87 A, Biso 0.3, occupancy
1/48), magnetised along the field. Its magnetic form factor is the spherical one of the
refinable <jL> model, c0 <j0> + c2 <j2>, with the <j0> and <j2> of Fe3+ and the nuclear
scattering length of Fe as python3-periodictable gives them; c0 = 2.2 (the moment, in Bohr
magnetons) and c2 = 0.35. For this structure the nuclear and magnetic structure factors
have the same sum over the operators, FN = b w and FM = 0.269542 w f (w the Debye-Waller
factor), and the flipping ratio with beam polarisations P+ = 0.98, P- = 0.96 and
q = sin^2(alpha) (alpha between the scattering vector and the field, drawn in [0.3, 1]) is
    R = (FN^2 + q FM^2 + 2 P+ q FN FM) / (FN^2 + q FM^2 - 2 P- q FN FM).
Each ratio gets a Gaussian error of sigma = 0.01 R + 0.002 (seed 8484), two
orientations per reflection up to sin(theta)/lambda = 0.86.

Writes examples/ferromagnet_flipping_ratios/ (fe.int, fe.pcr starting from c0 = 1.6 and
c2 = 0, true_values.json) and refinement/examples_check/tests/data/
ferromagnet_flipping_ratios_true.pcr (the same control file with the true values).

    /usr/bin/python3 tools/form_factors/make_flipping_ratio_example.py
"""
import json
import pathlib

import numpy as np
import periodictable

ROOT = pathlib.Path(__file__).resolve().parents[2]
NAME = "ferromagnet_flipping_ratios"
A = 2.87
BISO, OCC = 0.3, 1.0 / 48.0
C0, C2 = 2.2, 0.35
START_C0, START_C2 = 1.6, 0.0
POLARP, POLARM = 0.98, 0.96
LAMBDA = 0.84
MAG_LENGTH = 0.269542  # 10^-12 cm per Bohr magneton
SEED = 8484

FE3 = periodictable.Fe.magnetic_ff[3]
B_FE = periodictable.Fe.neutron.b_c / 10.0  # fm -> 10^-12 cm


def jl(coeff, s2, order):
    a, alpha, b, beta, c, gamma, d = coeff
    v = a * np.exp(-alpha * s2) + b * np.exp(-beta * s2) + c * np.exp(-gamma * s2) + d
    return v if order == 0 else v * s2


def ratio(h, q, c0, c2):
    s2 = float(np.dot(h, h)) / (4.0 * A * A)
    w = OCC * np.exp(-BISO * s2)
    fn = B_FE * w
    fm = MAG_LENGTH * w * (c0 * jl(FE3.j0, s2, 0) + c2 * jl(FE3.j2, s2, 2))
    return (fn**2 + q * fm**2 + 2 * POLARP * q * fn * fm) / (fn**2 + q * fm**2 - 2 * POLARM * q * fn * fm)


def reflections():
    rng = np.random.default_rng(SEED)
    rows = []
    for h in range(0, 6):
        for k in range(0, h + 1):
            for l in range(0, k + 1):
                n = h * h + k * k + l * l
                if n == 0 or n / (4 * A * A) > 0.86**2:
                    continue
                for q in rng.uniform(0.3, 1.0, size=2):
                    q = round(q, 4)  # as the file holds it
                    r = ratio(np.array([h, k, l]), q, C0, C2)
                    sigma = 0.01 * r + 0.002
                    rows.append((h, k, l, r + rng.normal(0.0, sigma), sigma, q))
    return rows


def int_file(rows):
    lines = ["Fe3+ ferromagnet, flipping ratios at 0.84 A, simulated",
             "(3i4,2f10.5,i4,5f8.4)",
             "! Lambda itypd ipow Polarp Polarm UB_mat Extinction Nuclear_SF",
             "  %.4f  2  0  %.4f  %.4f  0  0  0" % (LAMBDA, POLARP, POLARM)]
    for h, k, l, r, sigma, q in rows:
        lines.append("%4d%4d%4d%10.5f%10.5f%4d%8.4f%8.4f%8.4f%8.4f%8.4f" % (h, k, l, r, sigma, 1, q, 0, 0, 0, 0))
    return "\n".join(lines) + "\n"


def control_file(c0, c2):
    return """Fe3+ ferromagnet, flipping ratios of a single crystal, simulated
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   0   1   0   0   0   0   0   0   0   0   0   0   0   1   0   0   0   0
!
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 20  0.05  1.00  1.00  1.00  1.00      0.0000   0.100000    180.0000   0.000   0.000
!
       2    !Number of refined parameters
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
Fe3+ ferromagnet
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   1   0   0 0.0 0.0 1.0  10   4   0   0   0         0.000    0   0   0
!
P m -3 m                 <--Space group symbol
!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes
Fe3    MPOL      1  0   0.00000   0.00000   0.00000   %.5f   %.5f    4    0
                          0.00      0.00      0.00      0.00      0.00
  %9.5f %9.5f   0.00000   0.00000   0.00000   0.00000   0.00000 <-FormFactor
      11.00     21.00      0.00      0.00      0.00      0.00      0.00
    0.00000   0.00000   0.00000   0.00000   0.00000   0.00000   0.00000
       0.00      0.00      0.00      0.00      0.00      0.00      0.00
!-------> Profile Parameters for Pattern #  1
!  Scale        Factor2   Factor3   Factor4   Factor5   Factor6   Nsf
       1.00000   0.00000   0.00000   0.00000   0.00000   0.00000       0
       0.00        0.00        0.00        0.00        0.00        0.00
!  Ext1      Ext2      Ext3      Ext4      Ext5      Ext6      Ext7    Ext-Model
    0.00000  0.00000   0.00000   0.00000   0.00000   0.00000   0.00000    0
      0.00       0.00       0.00       0.00       0.00       0.00       0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   %.6f   %.6f   %.6f  90.000000  90.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  Bov      Ext8      Ext9      Ext10     Ext11
  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00
""" % (BISO, OCC, c0, c2, A, A, A)


def main():
    rows = reflections()
    folder = ROOT / "examples" / NAME
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "fe.int").write_text(int_file(rows))
    (folder / "fe.pcr").write_text(control_file(START_C0, START_C2))
    (ROOT / "refinement/examples_check/tests/data" / (NAME + "_true.pcr")).write_text(control_file(C0, C2))
    chi2 = sum(((r - ratio(np.array([h, k, l]), q, C0, C2)) / s) ** 2 for h, k, l, r, s, q in rows) / (len(rows) - 2)
    info = {"name": NAME, "job": "fe", "title": "Fe3+ ferromagnet, flipping ratios at 0.84 A, simulated",
            "radiation": "polarised neutrons", "wavelength": LAMBDA, "sintheta_over_lambda_max": 0.86,
            "space_group": "P m -3 m", "cell": A, "seed": SEED, "ratios": len(rows),
            "polarisation": [POLARP, POLARM], "b_Fe": B_FE, "j0_Fe3": list(FE3.j0), "j2_Fe3": list(FE3.j2),
            "true": {"c0": C0, "c2": C2}, "start": {"c0": START_C0, "c2": START_C2},
            "chi2_of_true_model": chi2}
    (folder / "true_values.json").write_text(json.dumps(info, indent=1) + "\n")
    print("wrote", len(rows), "ratios; chi2 of the true model", round(chi2, 3))


if __name__ == "__main__":
    main()
