#!/usr/bin/python3
"""Reference intensities of small magnetic single crystals, for the tests of the chiral
fraction and of the magnetic domains.

Every case is a P 1 cell (5, 6, 7 angstrom, right angles) of Fe3+ atoms whose moments are
laid out explicitly in a commensurate supercell; for each reflection the magnetic
structure-factor vector of the supercell is summed atom by atom and the intensity is
|M_perp|^2, M_perp = M - (M.e) e, per cell of the phase, in units of 10^-24 cm^2 with the
magnetic scattering length 0.2695 10^-12 cm per Bohr magneton and python3-periodictable's
<j0> of Fe3+. The moment of atom j in the cell at lattice vector L is

    m_j(L) = R_j cos(2 pi (k.L + phi_j)) + s I_j sin(2 pi (k.L + phi_j)),

R_j and I_j along the cell axes, phi_j the atom's magnetic phase.

helix: k = (0, 0, 0.3) in a 1 x 1 x 10 supercell, two helices; s = +1 is the chirality the
control file gives (its real and imaginary Fourier components), s = -1 the opposite one.
Writes refinement/main/tests/data/magnetic_crystals/helix_oracle.txt: h, k, l, the vector
number (1 for +k, 2 for -k), sin(theta)/lambda and the intensities of the two chiralities.

domains: k = (1/2, 0, 0) in a 2 x 1 x 1 supercell, two atoms with real moments; domain 2 has
every moment D R_j with D = diag(1, -1, -1) (the operator u,-v,-w of its MAGDOM line).
Writes refinement/main/tests/data/magnetic_crystals/domains_oracle.txt: h, k, l,
sin(theta)/lambda, the intensities of domain 1 and domain 2, and the coefficients a, b, c of
domain 1's intensity a + b x + c x^2 as a function of the moment component x = Rx of Fe1.

Run from the top of the source tree:  /usr/bin/python3 tools/intensities/make_magnetic_crystal_oracles.py
"""
import math
import os

import numpy as np
import periodictable as pt

K_MAG = 0.26954200863838196
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "refinement", "main", "tests", "data", "magnetic_crystals")
CELL = np.array([5.0, 6.0, 7.0])
FE3 = pt.elements.Fe.ion[3]


def j0(s2):
    return float(FE3.magnetic_ff[3].j0_Q(4.0 * math.pi * math.sqrt(s2)))


def intensity(h, k, cells, atoms, s=1.0):
    """|M_perp(h)|^2 per cell at the real indices h; atoms: (x, R, I, phi); cells: the
    lattice vectors of the supercell."""
    q = h / CELL  # Cartesian, |q| = 1/d (orthogonal cell)
    s2 = float(q @ q) / 4.0
    e = q / np.linalg.norm(q)
    M = np.zeros(3, complex)
    for L in cells:
        for x, R, I, phi in atoms:
            arg = 2.0 * math.pi * (k @ L + phi)
            m = R * math.cos(arg) + s * I * math.sin(arg)  # along the (orthogonal) cell axes
            M += m * np.exp(2j * math.pi * (h @ (L + x)))
    M *= K_MAG * j0(s2) / len(cells)
    Mp = M - (M @ e) * e
    return float(np.real(np.vdot(Mp, Mp))), math.sqrt(s2)


def indices(limit):
    r = range(-limit, limit + 1)
    return [np.array([h, k, l], float) for h in r for k in r for l in r]


def helix():
    k = np.array([0.0, 0.0, 0.3])
    cells = [np.array([0.0, 0.0, float(n)]) for n in range(10)]  # 3 whole turns
    atoms = [
        (np.array([0.0, 0.0, 0.0]), np.array([2.0, 0.0, 0.0]), np.array([0.0, 2.0, 0.0]), 0.0),
        (np.array([0.35, 0.25, 0.15]), np.array([0.0, 1.5, 0.0]), np.array([0.0, 0.0, 1.5]), 0.1),
    ]
    rows = []
    for G in indices(2):
        for nv, sign in ((1, 1.0), (2, -1.0)):
            h = G + sign * k
            a, stl = intensity(h, k, cells, atoms, 1.0)
            b, _ = intensity(h, k, cells, atoms, -1.0)
            if stl > 0.45 or max(a, b) < 1e-3:
                continue
            rows.append("%4d%4d%4d%4d %10.6f %14.6f %14.6f" % (G[0], G[1], G[2], nv, stl, a, b))
    return "# h k l nvk sin(theta)/lambda I(as given) I(opposite chirality)", rows


DOMAIN_ATOMS = [(np.array([0.0, 0.0, 0.0]), np.array([1.0, 2.0, 0.5])),
                (np.array([0.3, 0.4, 0.2]), np.array([0.0, 1.5, -1.0]))]


def domains():
    k = np.array([0.5, 0.0, 0.0])
    cells = [np.array([float(n), 0.0, 0.0]) for n in range(2)]
    D = np.diag([1.0, -1.0, -1.0])

    def atoms(rx=None, d=np.eye(3)):
        out = []
        for j, (x, R) in enumerate(DOMAIN_ATOMS):
            R = R.copy()
            if j == 0 and rx is not None:
                R[0] = rx
            out.append((x, d @ R, np.zeros(3), 0.0))
        return out

    rows = []
    for G in indices(3):
        h = G + k
        i1, stl = intensity(h, k, cells, atoms())
        i2, _ = intensity(h, k, cells, atoms(d=D))
        if stl > 0.5 or max(i1, i2) < 1e-3:
            continue
        # Domain 1's intensity is a quadratic in Rx of Fe1: a + b x + c x^2.
        f0, _ = intensity(h, k, cells, atoms(0.0))
        fp, _ = intensity(h, k, cells, atoms(1.0))
        fm, _ = intensity(h, k, cells, atoms(-1.0))
        a, b, c = f0, (fp - fm) / 2.0, (fp + fm) / 2.0 - f0
        rows.append("%4d%4d%4d %10.6f %14.8f %14.8f %14.8f %14.8f %14.8f" % (G[0], G[1], G[2], stl, i1, i2, a, b, c))
    return "# h k l sin(theta)/lambda I(domain 1) I(domain 2) a b c (domain 1 = a + b Rx + c Rx^2)", rows


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, case in (("helix_oracle.txt", helix), ("domains_oracle.txt", domains)):
        head, rows = case()
        with open(os.path.join(OUT, name), "w") as f:
            f.write(head + "; tools/intensities/make_magnetic_crystal_oracles.py\n")
            f.write("\n".join(rows) + "\n")
        print(name, len(rows), "reflections")


if __name__ == "__main__":
    main()
