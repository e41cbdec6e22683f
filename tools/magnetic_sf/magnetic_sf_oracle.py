#!/usr/bin/python3
"""Reference magnetic intensities for the tests of the magnetic structure factors.

Every case is a small magnetic structure described twice: once as the refinement program
takes it (a cell, operators with magnetic matrices or basis vectors, atoms with Fourier
components, helices or cones), and here as explicit moments in a Cartesian frame. For each
reflection the magnetic structure-factor vector M(Q) is summed over the atoms, the operators
(or the atoms of a magnetic supercell) and, for the powder pattern, every vector Q of a
shell; the intensity is |M_perp|^2 with M_perp = M - (M.e)e, e = Q/|Q|, per conventional
cell. The magnetic form factors are python3-periodictable's <j0> and <j2> (with g = 2 the
<j2> term vanishes). The values go to:

  refinement/structure_factors/tests/data/magnetic_oracle.txt   per-reflection intensities
  refinement/main/tests/data/magnetic_mno/mno_oracle.prf        the MnO powder pattern

With --modes it writes only the case of a phase described by symmetry modes (no
python3-periodictable needed: the form factor is the <j0> of the fixture's coefficients):
the positions, occupancies and moments are built here from the parent structure, the
polarisation and basis vectors and the amplitudes, and the nuclear and magnetic
intensities are summed over every operator of the magnetic group (per cell: centring
translations and anti-translations included), in BNS 62.448 and in the centred groups
63.457 and 63.466. They go to

  refinement/structure_factors/tests/data/magnetic_modes_oracle.txt          (62.448)
  refinement/structure_factors/tests/data/magnetic_modes_oracle_63.457.txt
  refinement/structure_factors/tests/data/magnetic_modes_oracle_63.466.txt

Run from the top of the source tree:  /usr/bin/python3 tools/magnetic_sf/magnetic_sf_oracle.py [--modes]
"""
import math
import os

import sys

import numpy as np
import spglib

try:
    import periodictable as pt
except ImportError:  # only the --modes case runs without it
    pt = None

K_MAG = 0.26954200863838196  # 10^-12 cm per Bohr magneton
DEG = math.pi / 180.0
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "magnetic_pcr"))
import make_shubnikov_reference as shubnikov  # noqa: E402


def form_factor(ion, s2, g=2.0):
    """<j0> + (1 - 2/g) <j2> of an ion at s2 = (sin(theta)/lambda)^2."""
    ff = ion.magnetic_ff[ion.charge]
    q = 4.0 * math.pi * math.sqrt(s2)
    return float(ff.j0_Q(q)) + (1.0 - 2.0 / g) * float(ff.j2_Q(q))


class Cell:
    """Cartesian frame with c along z and b in the yz plane."""

    def __init__(self, a, b, c, al, be, ga):
        ca, cb, cg = math.cos(al * DEG), math.cos(be * DEG), math.cos(ga * DEG)
        sa, sb = math.sin(al * DEG), math.sin(be * DEG)
        cgs = (ca * cb - cg) / (sa * sb)
        sgs = math.sqrt(1.0 - cgs * cgs)
        self.B = np.array([[a * sb * sgs, 0.0, 0.0], [-a * sb * cgs, b * sa, 0.0], [a * cb, b * ca, c]])
        self.L = np.array([a, b, c])
        self.U = self.B / self.L  # columns: unit vectors along a, b, c
        self.Binv = np.linalg.inv(self.B)

    def q(self, h):
        """Cartesian scattering vector (|Q| = 1/d)."""
        return self.Binv.T @ np.asarray(h, float)

    def axes_to_cart(self, v):
        """Components along the unit cell vectors to Cartesian."""
        return self.U @ np.asarray(v, complex)

    def cart_to_axes(self, v):
        return np.linalg.solve(self.U, np.asarray(v, complex))


def perp2(cell, h, m_cart):
    q = cell.q(h)
    e = q / np.linalg.norm(q)
    mp = m_cart - np.dot(m_cart, e) * e
    return float(np.real(np.vdot(mp, mp)))


def s2_of(cell, h):
    return float(np.dot(cell.q(h), cell.q(h))) / 4.0


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0.0], [s, c, 0.0], [0.0, 0.0, 1.0]])


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def spherical(m, phi, theta):
    return m * np.array([math.sin(theta * DEG) * math.cos(phi * DEG), math.sin(theta * DEG) * math.sin(phi * DEG),
                         math.cos(theta * DEG)])


# ---------------------------------------------------------------------------
# MnO: fcc Mn2+, k = (1/2,1/2,1/2), moments (3.3,-3.3,0) along the cube axes. The oracle
# builds the 2a x 2a x 2a magnetic supercell explicitly.
# ---------------------------------------------------------------------------
MNO_A = 4.4448
MNO_M = np.array([3.3, -3.3, 0.0])
MNO_K = np.array([0.5, 0.5, 0.5])
MN2 = pt.elements.Mn.ion[2] if pt else None


def mno_supercell():
    fcc = [np.array(v) for v in ((0, 0, 0), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5))]
    atoms = []
    for i in range(2):
        for j in range(2):
            for k in range(2):
                for f in fcc:
                    x = f + np.array([i, j, k])
                    sign = math.cos(2.0 * math.pi * np.dot(MNO_K, x))
                    atoms.append((x / 2.0, sign * MNO_M))  # fractional in the supercell
    return atoms


MNO_CELL = Cell(MNO_A, MNO_A, MNO_A, 90, 90, 90)
MNO_ATOMS = mno_supercell()


def mno_intensity(Q):
    """Per conventional cell: |M_perp(Q)|^2 of the supercell over 8^2."""
    s2 = s2_of(MNO_CELL, Q)
    f = K_MAG * form_factor(MN2, s2)
    Qs = 2.0 * np.asarray(Q)  # indices of the supercell
    m = np.zeros(3, complex)
    for x, mom in MNO_ATOMS:
        m += f * mom * np.exp(2j * math.pi * np.dot(Qs, x))
    return perp2(MNO_CELL, Q, MNO_CELL.axes_to_cart(m)) / 64.0


# ---------------------------------------------------------------------------
# Operators with magnetic matrices (Fourier components, helices): the images of each atom
# with their Fourier components, as the structure factor sums them.
# ---------------------------------------------------------------------------
MONO = Cell(5.1, 6.2, 7.3, 90, 100, 90)
# Operators: rotation (rows), translation, magnetic matrix (on components along the cell
# axes) and magnetic phase (cycles).
MONO_OPS = [
    (np.eye(3), np.zeros(3), np.eye(3), 0.0),
    (np.diag([-1.0, 1.0, -1.0]), np.array([0.0, 0.5, 0.5]), np.diag([-1.0, 1.0, -1.0]), 0.25),
]
FE3 = pt.elements.Fe.ion[3] if pt else None
SPIRAL_K = np.array([0.13, 0.0, 0.27])


def images(cell, h, x, ops, comp_axes, eps, kappa_sign, biso, occ, ion, v):
    """sum_s f v M_s (R - i kappa I) exp(2 pi i (h.(R_s x + t_s) + eps (phase + phase_s))) in Cartesian."""
    R, I = comp_axes
    s2 = s2_of(cell, h)
    f = K_MAG * math.exp(-biso * s2) * occ * form_factor(ion, s2)
    F = np.zeros(3, complex)
    for rot, t, mm, ph in ops:
        r = rot @ x + t
        comp = mm @ (np.asarray(R, complex) - 1j * kappa_sign * np.asarray(I, complex))
        F += f * v * cell.axes_to_cart(comp) * np.exp(2j * math.pi * (np.dot(h, r) + eps * ph))
    return F


def spiral_case(out):
    """Flat spiral by Fourier components: R along a, I along b, on a monoclinic cell."""
    x = np.array([0.1, 0.2, 0.3])
    R, I = np.array([2.0, 0.0, 0.0]), np.array([0.0, 1.5, 0.0])
    magph = 0.1
    for G, n in (((0, 0, 0), 1), ((1, 0, 0), 1), ((0, 1, 1), 1), ((1, 2, -1), 1), ((-2, 1, 3), 1), ((0, 0, 0), 2),
                 ((1, 1, 0), 2), ((2, -1, 1), 2)):
        k = SPIRAL_K if n == 1 else -SPIRAL_K
        h = np.array(G, float) + k
        eps = -1.0 if n == 1 else 1.0  # the second vector is the opposite of the first
        ops = [(r, t, m, p + magph) for r, t, m, p in MONO_OPS]
        F = images(MONO, h, x, ops, (R, I), eps, eps, 0.5, 0.9, FE3, 0.5)
        out.append(("spiral", G, n, perp2(MONO, h, F)))


def helix_case(out):
    """An atom-by-atom helix: Mr, Mi and the angles chi, phi, theta of its plane."""
    x = np.array([0.15, 0.05, 0.4])
    mr, mi, chi, phi, theta = 2.5, 1.8, 20.0, 40.0, 60.0
    frame = rz(phi * DEG) @ ry(theta * DEG) @ rz(chi * DEG)
    Rc, Ic = mr * frame[:, 0], mi * frame[:, 1]
    R, I = np.real(MONO.cart_to_axes(Rc)), np.real(MONO.cart_to_axes(Ic))
    for G, n in (((0, 0, 0), 1), ((1, 0, 0), 1), ((0, 1, 1), 1), ((1, 2, -1), 1), ((-2, 1, 3), 1)):
        h = np.array(G, float) + SPIRAL_K
        ops = [(r, t, m, p + 0.05) for r, t, m, p in MONO_OPS]
        F = images(MONO, h, x, ops, (R, I), -1.0, -1.0, 0.3, 1.0, FE3, 0.5)
        out.append(("helix", G, n, perp2(MONO, h, F)))


def conical_case(out):
    """A conical spiral: moment m on a cone about an axis (phi, theta), turning with k . x."""
    cell = Cell(5.0, 5.5, 8.0, 90, 90, 90)
    k = np.array([0.0, 0.0, 0.31])
    atoms = [(np.array([0.0, 0.0, 0.0]), 3.0, 35.0, 0.0), (np.array([0.5, 0.5, 0.5]), 3.0, 35.0, 0.2)]
    axis_phi, axis_theta = 30.0, 50.0
    z = spherical(1.0, axis_phi, axis_theta)
    xa = np.cross(z, [0.0, 0.0, 1.0]) if abs(z[2]) < 0.99 else np.array([1.0, 0.0, 0.0])
    xa /= np.linalg.norm(xa)
    ya = np.cross(z, xa)
    for G, n in (((1, 1, 0), 0), ((0, 1, 1), 0), ((1, 1, 2), 0), ((2, 0, 0), 0), ((0, 0, 0), 1), ((1, 0, 0), 1),
                 ((1, 1, 1), 1), ((0, 2, -1), 1)):
        h = np.array(G, float) + (k if n == 1 else 0.0)
        s2 = s2_of(cell, h)
        F = np.zeros(3, complex)
        for x, m, half, ph in atoms:
            f = K_MAG * form_factor(FE3, s2)
            if n == 0:
                comp = m * math.cos(half * DEG) * z
                F += f * comp * np.exp(2j * math.pi * np.dot(h, x))
            else:
                # m(x) = m sin(a) [cos(2 pi (k.x + ph)) xa + sin(...) ya]: its exp(-2 pi i k.x) part.
                comp = 0.5 * m * math.sin(half * DEG) * (xa + 1j * ya) * np.exp(-2j * math.pi * (ph + np.dot(k, x)))
                F += f * comp * np.exp(2j * math.pi * np.dot(h, x))
        out.append(("conical", G, n, perp2(cell, h, F)))


def magnetic_group_case(out):
    """Nuclear and magnetic phase in the magnetic space group BNS 62.448 of the data base:
    every operator of the group (centring and anti-translations included) applied to the atom,
    its moment transformed as an axial vector with the time reversal of the operator."""
    uni = next(u for u in range(1, 1652) if spglib.get_magnetic_spacegroup_type(u)['bns_number'] == '62.448')
    d = spglib.get_magnetic_symmetry_from_database(uni)
    cell = Cell(5.6, 7.7, 5.4, 90, 90, 90)
    x = np.array([0.1, 0.13, 0.3])
    mom_axes = np.array([1.5, 0.0, 2.0])  # moment along the cell axes
    mom = np.real(cell.axes_to_cart(mom_axes))
    out.append(("group_uni", (uni, 0, 0), 0, 0.0))
    for G in ((1, 0, 0), (0, 1, 0), (0, 0, 1), (1, 1, 0), (1, 0, 1), (0, 1, 1), (1, 1, 1), (2, 1, 0), (1, 2, 1)):
        h = np.array(G, float)
        s2 = s2_of(cell, h)
        f = K_MAG * form_factor(MN2, s2) * math.exp(-0.2 * s2)
        F = np.zeros(3, complex)
        for rot, t, tr in zip(d['rotations'], d['translations'], d['time_reversals']):
            r = rot @ x + t
            rc = cell.B @ rot @ cell.Binv  # the rotation in Cartesian coordinates
            m = (-1.0 if tr else 1.0) * np.linalg.det(rc) * (rc @ mom)
            F += f * m * np.exp(2j * math.pi * np.dot(h, r))
        out.append(("group", G, 0, perp2(cell, h, F)))


def mno_cases(out):
    for G in ((0, 0, 0), (-1, -1, 1), (0, -2, 0), (1, 1, -1), (1, -1, 1), (1, 1, 1), (2, 0, 0), (0, -2, 2)):
        out.append(("mno", G, 1, mno_intensity(np.array(G, float) + MNO_K)))


# ---------------------------------------------------------------------------
# The MnO powder pattern: every Q = G + k of the supercell's reciprocal lattice in the
# range, with the profile of the control file (Gaussian, FWHM^2 = W, neutron Lorentz factor
# 1/(2 sin^2(theta) cos(theta)), the scale, no background).
# ---------------------------------------------------------------------------
LAMBDA, T0, STEP, T1, W, SCALE = 2.4, 10.0, 0.05, 120.0, 1.5, 0.3


def mno_pattern():
    peaks = {}
    n = int(math.ceil(2.0 * MNO_A / LAMBDA)) + 1
    rng = np.arange(-2 * n, 2 * n + 1)
    for a in rng:
        for b in rng:
            for c in rng:
                Q = np.array([a, b, c]) / 2.0  # supercell point in conventional units
                if not (a % 2 and b % 2 and c % 2):
                    continue  # the magnetic reflections G + k have three odd doubled indices
                d = MNO_A / math.sqrt(np.dot(Q, Q))
                sn = LAMBDA / (2.0 * d)
                if sn >= 1.0:
                    continue
                tt = 2.0 * math.asin(sn) / DEG
                if tt < T0 - 5 or tt > T1 + 5:
                    continue
                key = round(tt, 6)
                peaks[key] = peaks.get(key, 0.0) + mno_intensity(Q)
    x = np.arange(round((T1 - T0) / STEP) + 1) * STEP + T0
    y = np.zeros_like(x)
    H = math.sqrt(W)
    for tt, inten in peaks.items():
        th = tt / 2.0 * DEG
        lp = 1.0 / (2.0 * math.sin(th) ** 2 * math.cos(th))
        g = 2.0 * math.sqrt(math.log(2.0) / math.pi) / H * np.exp(-4.0 * math.log(2.0) * ((x - tt) / H) ** 2)
        g[np.abs(x - tt) > 8.0 * H] = 0.0
        y += SCALE * inten * lp * g
    return x, y


# ---------------------------------------------------------------------------
# A nuclear and magnetic phase described by symmetry modes in the magnetic space group
# BNS 62.448 (neutrons). The parent structure, the mode vectors and the amplitudes are those
# of refinement/structure_factors/tests/test_magnetic_mode_structure_factors.cpp.
# ---------------------------------------------------------------------------
MODES_CELL = (5.6, 7.7, 5.4, 90.0, 90.0, 90.0)
MODES_ATOMS = {  # label: position, Biso, occupancy, betas (11 22 33 12 13 23), b, moment along the unit cell vectors
    "Mn1": ((0.10, 0.13, 0.30), 0.3, 0.9, (0.004, 0.002, 0.005, 0.0005, 0.0, 0.0003), -0.373, (0.5, 0.0, 0.0)),
    "O1": ((0.32, 0.21, 0.61), 0.5, 1.0, (0.0,) * 6, 0.5803, None),
}
MODES_V = [(1, "Mn1", 1.0, (0.01, 0.0, 0.02)), (2, "O1", 0.5, (0.0, 0.0, 0.03)), (2, "Mn1", 1.0, (0.02, 0.01, 0.0))]
MODES_M = [(1, "Mn1", 1.0, (0.2, 0.0, 0.1)), (2, "Mn1", 1.0, (0.0, 0.15, 0.0))]
MODES_O = [(1, "O1", -0.5), (1, "Mn1", 0.3)]
MODES_AMP_D, MODES_AMP_M, MODES_AMP_O = (0.5, -0.3), (2.0, 1.0), (0.1,)
MMN2_J0 = (0.422, 17.684, 0.5948, 6.005, 0.0043, -0.609, -0.0219)
MODES_REFL = ((1, 0, 0), (0, 1, 1), (1, 1, 0), (1, 0, 1), (1, 1, 1), (2, 1, 0), (1, 2, 1), (0, 2, 1), (2, 1, 3),
              (3, 2, 1))


def j0(coef, s2):
    A, a, B, b, C, c, D = coef
    return A * math.exp(-a * s2) + B * math.exp(-b * s2) + C * math.exp(-c * s2) + D


def modes_structure():
    """Positions, occupancies and moments (along the unit cell vectors) from the amplitudes."""
    L = np.array(MODES_CELL[:3])
    out = {}
    for label, (x0, biso, occ, betas, b, mom) in MODES_ATOMS.items():
        x = np.array(x0, float)
        for nm, atm, coeff, v in MODES_V:
            if atm == label:
                x += MODES_AMP_D[nm - 1] * coeff * np.array(v)
        o = occ + sum(MODES_AMP_O[nm - 1] * coeff for nm, atm, coeff in MODES_O if atm == label)
        m = None
        if mom is not None:
            m = np.array(mom, float)
            for nm, atm, coeff, v in MODES_M:
                if atm == label:
                    m += MODES_AMP_M[nm - 1] * coeff * np.array(v) * L
        out[label] = (x, biso, o, np.array(betas), b, m)
    return out


# The same structure in centred groups (BNS 63.457, C-centred; BNS 63.466, C-centred with an
# anti-translation): the per-cell intensities grow with the centring, and in the type-4 group
# a reflection is nuclear or magnetic by the parity that the anti-translation gives it.
MODES_GROUPS = (("62.448", "magnetic_modes_oracle.txt", MODES_REFL, False),
                ("63.457", "magnetic_modes_oracle_63.457.txt", ((2, 0, 0), (1, 1, 0), (1, 1, 1), (0, 2, 1), (2, 2, 1),
                                                                (3, 1, 2), (1, 3, 1)), True),
                ("63.466", "magnetic_modes_oracle_63.466.txt", ((1, 1, 0), (1, 1, 1), (0, 2, 1), (2, 0, 2), (2, 2, 1),
                                                                (3, 1, 2), (1, 3, 3), (0, 0, 1)), True))


def modes_case(bns, name, reflections, block):
    uni = next(u for u in range(1, 1652) if spglib.get_magnetic_spacegroup_type(u)['bns_number'] == bns)
    d = spglib.get_magnetic_symmetry_from_database(uni)
    cell = Cell(*MODES_CELL)
    atoms = modes_structure()
    rows = []
    for label, (x, biso, o, betas, b, m) in atoms.items():
        rows.append(("site", label, *x, o, *(m if m is not None else (0.0, 0.0, 0.0))))
    for G in reflections:
        h = np.array(G, float)
        s2 = s2_of(cell, h)
        Fn = 0.0j
        Fm = np.zeros(3, complex)
        for x, biso, o, betas, b, m in atoms.values():
            B = np.array([[betas[0], betas[3], betas[4]], [betas[3], betas[1], betas[5]], [betas[4], betas[5], betas[2]]])
            for rot, t, tr in zip(d['rotations'], d['translations'], d['time_reversals']):
                hr = h @ rot
                T = math.exp(-float(hr @ B @ hr))
                ph = np.exp(2j * math.pi * np.dot(h, rot @ x + t))
                Fn += b * o * math.exp(-biso * s2) * T * ph
                if m is None:
                    continue
                rc = cell.B @ rot @ cell.Binv
                mc = (-1.0 if tr else 1.0) * np.linalg.det(rc) * (rc @ np.real(cell.axes_to_cart(m)))
                Fm += K_MAG * o * math.exp(-biso * s2) * j0(MMN2_J0, s2) * T * mc * ph
        rows.append(("refl", *G, abs(Fn) ** 2, perp2(cell, h, Fm)))
    if block:
        # The group as a control file lists it: the reduced operators, the centring and the
        # anti-centring translations.
        red, cen, anti, _ = shubnikov.group_block(bns)
        rows += [("op", *r, *t, tr) for r, t, tr in red] + [("cen", *t) for t in cen] + [("anti", *t) for t in anti]
    path = os.path.join(ROOT, "refinement/structure_factors/tests/data", name)
    with open(path, "w") as f:
        f.write("# site label x y z occ Ma Mb Mc  |  refl h k l nuclear magnetic (every operator of BNS %s;\n" % bns)
        f.write("# tools/magnetic_sf/magnetic_sf_oracle.py --modes)\n")
        if block:
            f.write("# op rotation by rows, translation, time reversal | cen, anti translations\n")
        for r in rows:
            f.write(" ".join(str(v) if isinstance(v, str) else (f"{v:d}" if isinstance(v, int) else f"{v:.10e}")
                             for v in r) + "\n")


def main():
    if "--modes" in sys.argv:
        for bns, name, reflections, block in MODES_GROUPS:
            modes_case(bns, name, reflections, block)
        return
    out = []
    mno_cases(out)
    spiral_case(out)
    helix_case(out)
    conical_case(out)
    magnetic_group_case(out)
    path = os.path.join(ROOT, "refinement/structure_factors/tests/data/magnetic_oracle.txt")
    with open(path, "w") as f:
        f.write("# case h k l n intensity (per conventional cell; tools/magnetic_sf/magnetic_sf_oracle.py)\n")
        for name, G, n, v in out:
            f.write(f"{name} {G[0]} {G[1]} {G[2]} {n} {v:.10e}\n")
    x, y = mno_pattern()
    path = os.path.join(ROOT, "refinement/main/tests/data/magnetic_mno/mno_oracle.xy")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("# 2theta  y  (MnO magnetic pattern; tools/magnetic_sf/magnetic_sf_oracle.py)\n")
        for a, b in zip(x, y):
            f.write(f"{a:.4f} {b:.10e}\n")


if __name__ == "__main__":
    main()
