#!/usr/bin/python3
"""Writes the reference structure factors of the symmetry-mode tests.

Usage: /usr/bin/python3 tools/modes/mode_sf_oracle.py OUTPUT_FILE
(refinement/structure_factors/tests/data/modes_cctbx.txt)

A parent structure in P 21/c (general and special positions, one anisotropic atom) is
displaced by three displacive modes; numpy builds the positions from the amplitudes, the
polarisation vectors and their coefficients,

  x_j = x0_j + sum over the mode lines k of atom j of A(Nm_k) * Coeff_k * V_k,

and Debian's python3-cctbx gives F(h) and F(-h) of the displaced structure by direct
summation over the full group (it1992 four-Gaussian X-ray form factors, written into the
file with f' and f''). Conventions as in tools/structure_factors/make_fixture.py: betas =
2 pi^2 U*, occupancies times site multiplicity over the order of the group, s2 = d*^2 / 4.
Mode lines whose atom is not in the list, and atoms without mode lines, are part of the
table on purpose.
"""

import sys

import numpy as np
from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

GROUP, CCTBX_GROUP = "P 21/c", "P 1 21/c 1"
CELL = (5.1, 7.3, 8.2, 90, 104.5, 90)
SPECIES = {"Fe": (-1.134, 3.197), "O": (0.047, 0.032)}
# label, species, parent site, Biso (None: betas), betas, occupancy
PARENT = [
    ("Fe1", "Fe", (0.1234, 0.3121, 0.2210), 0.45, None, 1.0),
    ("O1", "O", (0.3372, 0.0473, 0.4410), None, (0.0061, 0.0042, 0.0039, 0.0007, 0.0012, -0.0009), 1.0),
    ("O10", "O", (0.7011, 0.1834, 0.0522), 0.80, None, 0.6),
    ("Fe2", "Fe", (0.0, 0.0, 0.0), 0.35, None, 0.5),
]
# Nm, atom, irrep, coefficient, vector
MODES = [
    (1, "Fe1", "GM1", 0.5, (1.0, 0.0, 0.0)),
    (1, "O1", "GM1", 0.5, (0.0, 1.0, 0.5)),
    (2, "O1", "GM2", 1.0, (0.3, 0.0, -0.4)),
    (2, "O1", "GM2", 0.5, (0.0, 0.2, 0.0)),
    (3, "O10", "GM2", 0.2, (0.1, 0.1, 0.1)),
    (3, "Mn9", "GM2", 1.0, (1.0, 1.0, 1.0)),
]
AMPLITUDES = [0.031, -0.052, 0.11]
HKL = [(1, 2, 3), (0, 3, 1), (0, 6, 2), (4, 1, 3), (-1, 1, 3), (1, 1, 0), (-4, 2, 5), (-5, 1, 3),
       (0, 2, 2), (0, 2, 1), (-1, 5, 3), (-3, 1, 1), (2, 0, 0), (-2, 4, 6), (4, 3, 3), (0, 1, 1)]


def displaced():
    out = []
    for label, sp, site, b, betas, occ in PARENT:
        x = np.array(site, dtype=float)
        for nm, atm, _ir, coeff, v in MODES:
            if atm == label:
                x = x + AMPLITUDES[nm - 1] * coeff * np.array(v)
        out.append((label, sp, tuple(x), b, betas, occ))
    return out


def main():
    cs = crystal.symmetry(unit_cell=CELL, space_group_symbol=CCTBX_GROUP)
    scatterers = flex.xray_scatterer()
    for label, sp, site, b, betas, occ in displaced():
        sc = xray.scatterer(label=label, site=site, u=0.0, occupancy=occ, scattering_type=sp)
        if betas is None:
            sc.u_iso = adptbx.b_as_u(b)
        else:
            sc.u_star = tuple(v / (2 * np.pi ** 2) for v in betas)
            sc.flags.set_use_u_iso(False)
            sc.flags.set_use_u_aniso(True)
        sc.fp, sc.fdp = SPECIES[sp]
        scatterers.append(sc)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    sst = xs.site_symmetry_table()
    order = cs.space_group().order_z()
    idx = flex.miller_index(HKL)
    f_plus = miller.set(cs, idx, anomalous_flag=True).structure_factors_from_scatterers(
        xray_structure=xs, algorithm="direct").f_calc()
    f_minus = miller.set(cs, -idx, anomalous_flag=True).structure_factors_from_scatterers(
        xray_structure=xs, algorithm="direct").f_calc()
    d_star_sq = cs.unit_cell().d_star_sq(idx)
    with open(sys.argv[1], "w") as f:
        f.write("# Structure factors of a structure displaced by symmetry modes, python3-cctbx direct\n")
        f.write("# summation; written by tools/modes/mode_sf_oracle.py. Do not edit.\n")
        f.write(f"group {GROUP}\n")
        f.write("cell " + " ".join(str(c) for c in CELL) + "\n")
        for sp, (fp, fdp) in SPECIES.items():
            g = xray_scattering.it1992(sp).fetch()
            coef = []
            for a, b in zip(g.array_of_a(), g.array_of_b()):
                coef += [a, b]
            f.write(f"species {sp} " + " ".join(f"{v:.6g}" for v in coef) + f" {g.c():.6g} {fp} {fdp}\n")
        for i, (label, sp, site, b, betas, occ) in enumerate(PARENT):
            mult = sst.get(i).multiplicity()
            bb = betas if betas is not None else (0,) * 6
            f.write(f"atom {label} {sp} {site[0]} {site[1]} {site[2]} {b if b is not None else 0} "
                    f"{occ * mult / order:.8g} " + " ".join(str(v) for v in bb) + "\n")
        for nm, atm, ir, coeff, v in MODES:
            f.write(f"mode {nm} {atm} {ir} {coeff} {v[0]} {v[1]} {v[2]}\n")
        f.write("amplitudes " + " ".join(str(a) for a in AMPLITUDES) + "\n")
        for label, _sp, site, *_ in displaced():
            f.write(f"displaced {label} {site[0]:.9f} {site[1]:.9f} {site[2]:.9f}\n")
        for h, fp_, fm_, ds in zip(HKL, f_plus.data(), f_minus.data(), d_star_sq):
            f.write(f"refl {h[0]} {h[1]} {h[2]} {ds / 4:.10g} {0.5 * (abs(fp_) ** 2 + abs(fm_) ** 2):.9g}\n")


if __name__ == "__main__":
    main()
