#!/usr/bin/python3
"""Reference intensities for the atom intensity of the global searches, from cctbx.

Usage (from the repository root):
  /usr/bin/python3 tools/global_search/atom_intensity_reference.py \
      > refinement/rigid_bodies/tests/data/atom_intensity_reference.txt

For a table of small structures (space group, cell, atoms on general positions with a real
scattering factor f, an imaginary one f'', an isotropic B or anisotropic betas) it writes,
per structure, the structure and then, per reflection, |F(h)|^2 and the mean of |F(h)|^2
and |F(-h)|^2 computed by cctbx's direct summation over all operators of the group, without
derivatives. The scattering factor of each atom is a constant (a neutron-like scattering
length f, with f'' as cctbx's fdp), so the numbers depend only on the summation.

Output lines:
  structure <name> <space group symbol with '_' for blanks> <a b c alpha beta gamma>
  atom <x y z B occ f fpp b11 b22 b33 b12 b13 b23>
  refl <h k l> <(sin(theta)/lambda)^2> <|F(h)|^2> <(|F(h)|^2 + |F(-h)|^2) / 2>

Then the cost of the search for the reflections of the second structure (single-crystal
data, |F(h)|^2), recomputed in numpy from these intensities with a scale of 2: observations
u (a negative one is carried by the next observed reflection), sigmas, codes (0 leaves the
reflection out), and per weighting scheme Iwg the R-factor 100 sum|u - t| / sum u and the
reduced chi-square sum f (u - t)^2 / sigma^2 / (Nobs - Npar):
  obs <u sigma code>                      one per reflection, in the order of the refl lines
  cost <Iwg> <R-factor> <reduced chi-square>
with Nobs = 12, Npar = 2 and, for Iwg = 3, p1 .. p6 = WEIGHTS.
"""

import math

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

STRUCTURES = [
    # name, symbol, cell, atoms (x, y, z, B, occ, f, fpp, betas or None)
    ("p1_two", "P 1", (5.1, 6.3, 7.2, 88.0, 95.0, 101.0),
     [(0.11, 0.23, 0.37, 0.6, 1.0, 0.58, 0.0, None), (0.41, 0.07, 0.19, 0.9, 0.8, -0.37, 0.0, None)]),
    ("p212121_anom", "P 21 21 21", (5.0, 6.0, 7.0, 90.0, 90.0, 90.0),
     [(0.11, 0.23, 0.37, 0.6, 1.0, 0.58, 0.21, None), (0.41, 0.07, 0.19, 0.9, 1.0, -0.37, 0.0, None)]),
    ("p21c_aniso", "P 1 21/c 1", (6.2, 7.1, 8.3, 90.0, 104.0, 90.0),
     [(0.13, 0.27, 0.31, 0.0, 1.0, 0.66, 0.0, (0.006, 0.008, 0.005, 0.001, -0.0005, 0.0007)),
      (0.36, 0.12, 0.08, 1.1, 1.0, 0.94, 0.0, None)]),
    ("pbca_anom", "P b c a", (8.1, 9.3, 10.2, 90.0, 90.0, 90.0),
     [(0.07, 0.19, 0.28, 0.7, 1.0, 0.52, 0.15, None), (0.33, 0.41, 0.12, 1.3, 0.5, 0.92, 0.0, None)]),
    ("i41a_two", "I 41/a", (9.0, 9.0, 6.1, 90.0, 90.0, 90.0),
     [(0.15, 0.35, 0.08, 0.5, 1.0, 0.45, 0.0, None), (0.28, 0.11, 0.42, 0.8, 1.0, 0.58, 0.0, None)]),
    ("c2c_one", "C 1 2/c 1", (9.4, 5.2, 8.8, 90.0, 112.0, 90.0),
     [(0.11, 0.02, 0.27, 0.4, 1.0, 0.58, 0.0, None), (0.31, 0.37, 0.09, 0.7, 1.0, 0.67, 0.12, None)]),
]

REFLECTIONS = [(1, 0, 0), (0, 1, 1), (1, 2, 3), (2, -1, 1), (-3, 1, 2), (2, 2, 0), (4, 0, 4), (1, 3, -5), (3, 3, 1)]


def intensities(symbol, cell, atoms):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    scatterers = flex.xray_scatterer()
    registry = {}
    for i, (x, y, z, b, occ, f, fpp, betas) in enumerate(atoms):
        label = "A%d" % i
        sc = xray.scatterer(label=label, site=(x, y, z), b=b, occupancy=occ, scattering_type=label, fdp=fpp)
        if betas is not None:
            b11, b22, b33, b12, b13, b23 = betas
            c = 2.0 * math.pi ** 2
            sc.u_star = (b11 / c, b22 / c, b33 / c, b12 / c, b13 / c, b23 / c)
            sc.flags.set_use_u_iso(False)
            sc.flags.set_use_u_aniso(True)
        scatterers.append(sc)
        registry[label] = xray_scattering.gaussian(f)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers, non_unit_occupancy_implies_min_distance_sym_equiv_zero=False)
    xs.scattering_type_registry(custom_dict=registry)
    # Occupancies as given, not weighted by site symmetry: the atoms sit on general positions.
    idx = flex.miller_index(REFLECTIONS + [(-h, -k, -l) for h, k, l in REFLECTIONS])
    ms = miller.set(cs, idx, anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    s2 = ms.sin_theta_over_lambda_sq().data()
    n = len(REFLECTIONS)
    out = []
    for i in range(n):
        # cctbx sums over the operators without the centring translations and scales by
        # their number, as the program does: an absent reflection would not come out 0.
        if cs.space_group().is_sys_absent(REFLECTIONS[i]):
            continue
        p, m = abs(f[i]) ** 2, abs(f[n + i]) ** 2
        out.append((REFLECTIONS[i], s2[i], p, 0.5 * (p + m)))
    return out


SCALE = 2.0
WEIGHTS = (0.05, 0.3, -0.4, 0.2, 1.5, 0.33)
N_OBS, N_PAR = 12, 2


def cost_lines(reflections):
    """The observations and the costs for the reflections (h, s2, |F|^2, mean) of one structure."""
    import numpy as np
    n = len(reflections)
    ff = np.array([r[2] for r in reflections])
    stl = np.sqrt(np.array([r[1] for r in reflections]))
    i = np.arange(n)
    u = SCALE * ff * (1.0 + 0.15 * np.sin(1.7 * i + 0.3))
    sigma = 0.05 * u + 0.2
    code = np.ones(n, dtype=int)
    u[2] = -1.0  # carried by reflection 3
    code[5] = 0  # left out
    lines = ["obs %.8e %.8e %d" % (u[j], sigma[j], code[j]) for j in range(n)]
    # Walk: t accumulates the calculated intensity until an observed reflection closes it.
    groups = []
    t = 0.0
    for j in range(n):
        if code[j] == 0:
            continue
        t += SCALE * ff[j]
        if u[j] >= 0.0:
            groups.append((u[j], t, sigma[j], stl[j]))
            t = 0.0
    U = np.array([g[0] for g in groups])
    T = np.array([g[1] for g in groups])
    S = np.array([g[2] for g in groups])
    X = np.array([g[3] for g in groups])
    obs_sum = sum(u[j] for j in range(n) if code[j] != 0 and u[j] >= 0.0)
    r_factor = 100.0 * np.sum(np.abs(U - T)) / obs_sum
    for iwg in (0, 2, 3):
        f = np.ones_like(U)
        if iwg == 2:
            v = S ** 2 + 0.04 * ((2.0 * T + U) / 3.0) ** 2
        elif iwg == 3:
            p1, p2, p3, p4, p5, p6 = WEIGHTS
            m = p6 * U + (1.0 - p6) * T
            v = p5 * X + p4 + (p1 * m) ** 2 + p2 * m + S ** 2
            f = 1.0 - np.exp(p3 * X ** 2)
        else:
            v = S ** 2
        chi2 = np.sum(f * (U - T) ** 2 / v) / (N_OBS - N_PAR)
        lines.append("cost %d %.8e %.8e" % (iwg, r_factor, chi2))
    return lines, obs_sum


def main():
    for name, symbol, cell, atoms in STRUCTURES:
        print("structure", name, symbol.replace(" ", "_"), " ".join("%.6f" % v for v in cell))
        for x, y, z, b, occ, f, fpp, betas in atoms:
            be = betas if betas is not None else (0.0,) * 6
            print("atom", " ".join("%.6f" % v for v in (x, y, z, b, occ, f, fpp) + tuple(be)))
        refl = intensities(symbol, cell, atoms)
        for (h, k, l), s2, p, mean in refl:
            print("refl %d %d %d %.8e %.8e %.8e" % (h, k, l, s2, p, mean))
        if name == "p212121_anom":
            lines, _ = cost_lines(refl)
            print("\n".join(lines))


if __name__ == "__main__":
    main()
