#!/usr/bin/python3
"""Reference intensities of a commensurate approximant of a modulated structure.

The modulated structure (cell 5 x 6 x 4 A, superspace group with the identity only,
q = (0, 0, 1/8)) holds two atoms:
  Fe at (0.1, 0.2, 0.3): moment M(x4) = M0 + C cos(2 pi x4) + S sin(2 pi x4) and a small
     displacement u(x4) = U cos(2 pi x4);
  O  at (0.6, 0.7, 0.8): occupation o(x4) = 1 + A cos(2 pi x4);
with x4 = q . r for the atom at r of the average structure. Its approximant is the
1 x 1 x 8 supercell. Nuclear (neutron) structure factors of the supercell come from
python3-cctbx, magnetic ones from the interaction vector M_perp summed over the supercell
here with numpy. Both are divided by the 8 cells, so that they compare with the structure
factor of one average cell. Each line of the output holds h k l m, the nuclear intensity
|F_N|^2 and the magnetic intensity K^2 |M_perp|^2 (form factor 1, no temperature factor).

Writes refinement/structure_factors/tests/data/superspace_approximant.txt; run from the
top of the source tree."""
import math
import os

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

K_MAG = 0.2695420
CELL = (5.0, 6.0, 4.0, 90.0, 90.0, 90.0)
N = 8
Q = np.array([0.0, 0.0, 1.0 / N])
FE = np.array([0.1, 0.2, 0.3])
O = np.array([0.6, 0.7, 0.8])
M0 = np.array([0.3, 0.0, 0.2])
C = np.array([0.0, 1.5, 0.4])
S = np.array([1.0, 0.0, 0.0])
U = np.array([0.0002, 0.0, 0.0])
A = 0.01
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def supercell_atoms():
    """Positions (fractions of the supercell), occupations, moments of the approximant."""
    out = []
    for n in range(N):
        r = FE + np.array([0, 0, n])
        x4 = Q.dot(r)
        pos = r + U * math.cos(2 * math.pi * x4)
        m = M0 + C * math.cos(2 * math.pi * x4) + S * math.sin(2 * math.pi * x4)
        out.append(("Fe", pos / np.array([1, 1, N]), 1.0, m))
        r = O + np.array([0, 0, n])
        x4 = Q.dot(r)
        out.append(("O", r / np.array([1, 1, N]), 1.0 + A * math.cos(2 * math.pi * x4), np.zeros(3)))
    return out


def main():
    atoms = supercell_atoms()
    sym = crystal.symmetry(unit_cell=(CELL[0], CELL[1], N * CELL[2]) + CELL[3:], space_group_symbol="P1")
    scat = flex.xray_scatterer()
    for i, (el, pos, occ, _) in enumerate(atoms):
        scat.append(xray.scatterer(label="%s%d" % (el, i), site=tuple(pos), u=0.0, occupancy=occ, scattering_type=el))
    xs = xray.structure(crystal_symmetry=sym, scatterers=scat)
    xs.scattering_type_registry(table="neutron")
    refl = []
    for h in range(-2, 3):
        for k in range(-2, 3):
            for l in range(-2, 3):
                for m in (-1, 0, 1):
                    if (h, k, l, m) != (0, 0, 0, 0):
                        refl.append((h, k, l, m))
    idx = flex.miller_index([(h, k, N * l + m) for h, k, l, m in refl])
    ms = miller.set(sym, idx, anomalous_flag=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    lines = []
    for (h, k, l, m), f in zip(refl, fc):
        hs = np.array([h, k, N * l + m], dtype=float)
        fm = np.zeros(3, dtype=complex)
        for _, pos, occ, mom in atoms:
            fm += occ * mom * np.exp(2j * math.pi * hs.dot(pos))
        fm *= K_MAG / N
        # Cartesian = cell components in this orthogonal cell.
        qv = np.array([h / CELL[0], k / CELL[1], (l + m / N) / CELL[2]])
        e = qv / np.linalg.norm(qv)
        perp = fm - e * e.dot(fm)
        imag = float(np.vdot(perp, perp).real)
        inuc = abs(f) ** 2 / N ** 2
        lines.append("%3d %3d %3d %3d %16.8e %16.8e" % (h, k, l, m, inuc, imag))
    out = os.path.join(ROOT, "refinement/structure_factors/tests/data/superspace_approximant.txt")
    with open(out, "w") as fh:
        fh.write("# h k l m  |F_N|^2  |M_perp|^2 K^2 per average cell; tools/superspace_sf/approximant.py\n")
        fh.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
