#!/usr/bin/python3
"""Reference values of the reciprocal-space viewer rivelo, made once and pinned.

Writes, from cctbx, spglib and numpy (never from the viewer's own code):
  programs/rivelo/tests/data/frames_reference.txt      net frames of triclinic, monoclinic and
                                                         hexagonal cells (numpy, Gram-Schmidt)
  programs/rivelo/tests/data/reflections_reference.txt reflections, d-spacings and |F| (cctbx)
  programs/rivelo/tests/data/angles_reference.txt      scattering vectors of angle records for
                                                         every geometry (numpy transcription)
  programs/rivelo/tests/data/search_reference.txt      the known cells, UBs, Niggli cells
                                                         (spglib) and conventional cells (cctbx)
  examples/rivelo/monoclinic.qkd, monoclinic.ang       a monoclinic crystal measured in bisecting
                                                         geometry, with noise and stray spots
  examples/rivelo/ed_planes.qkd, ed_planes.eld         electron-diffraction planes of a tilt series
Run from the repository root: /usr/bin/python3 tools/rivelo_reference.py
"""
import math
import os

import numpy as np
import spglib
from cctbx import crystal, miller, sgtbx, uctbx, xray
from cctbx.array_family import flex

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "programs", "rivelo", "tests", "data")
EXAMPLES = os.path.join(ROOT, "examples", "rivelo")
RNG = np.random.default_rng(20240607)


def direct_basis(cell):
    """Columns: a, b, c in a right-handed Cartesian frame."""
    a, b, c, al, be, ga = cell
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    ax = np.array([a, 0.0, 0.0])
    bx = np.array([b * math.cos(ga), b * math.sin(ga), 0.0])
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cz = math.sqrt(c * c - cx * cx - cy * cy)
    return np.column_stack([ax, bx, [cx, cy, cz]])


def reciprocal_basis(cell):
    """Columns: a*, b*, c* (B^T A = identity)."""
    return np.linalg.inv(direct_basis(cell)).T


# ---------------------------------------------------------------------------
# Net frames: u along x, v in the x-y plane (positive y), right-handed.
# ---------------------------------------------------------------------------
def frame(cell, u, v):
    B = reciprocal_basis(cell)
    gr = B.T @ B
    R = np.linalg.cholesky(gr).T  # upper triangular, R^T R = GR, det > 0
    e1 = R @ u
    e1 /= np.linalg.norm(e1)
    p = R @ v
    e2 = p - (p @ e1) * e1
    e2 /= np.linalg.norm(e2)
    e3 = np.cross(e1, e2)
    return np.vstack([e1, e2, e3]) @ R


FRAME_CELLS = {
    "triclinic": (5.2, 6.3, 7.4, 65.0, 70.0, 75.0),   # cos(alpha*) < cos(beta*) cos(gamma*)
    "monoclinic": (6.1, 8.3, 9.7, 90.0, 113.4, 90.0),
    "hexagonal": (4.9, 4.9, 5.4, 90.0, 90.0, 120.0),
}
FRAME_NETS = [((1, 0, 0), (0, 1, 0)), ((1, 1, 0), (0, 0, 1)), ((0, 1, 1), (1, 0, -1)), ((2, -1, 0), (0, 1, 2))]


def write_frames():
    with open(os.path.join(DATA, "frames_reference.txt"), "w") as f:
        f.write("# cell a b c alpha beta gamma | u | v | F row by row (Cartesian = F h), numpy Gram-Schmidt\n")
        for name, cell in FRAME_CELLS.items():
            for u, v in FRAME_NETS:
                F = frame(cell, np.array(u, float), np.array(v, float))
                f.write(name + " " + " ".join("%g" % x for x in cell) + " | " + " ".join(map(str, u)) + " | " +
                        " ".join(map(str, v)) + " | " + " ".join("%.7f" % x for x in F.ravel()) + "\n")
            B = reciprocal_basis(cell)
            cos_a, cos_b, cos_g = (B[:, 1] @ B[:, 2] / np.linalg.norm(B[:, 1]) / np.linalg.norm(B[:, 2]),
                                   B[:, 0] @ B[:, 2] / np.linalg.norm(B[:, 0]) / np.linalg.norm(B[:, 2]),
                                   B[:, 0] @ B[:, 1] / np.linalg.norm(B[:, 0]) / np.linalg.norm(B[:, 1]))
            f.write("# %s: cos(alpha*) - cos(beta*) cos(gamma*) = %.5f\n" % (name, cos_a - cos_b * cos_g))


# ---------------------------------------------------------------------------
# The monoclinic crystal of the examples.
# ---------------------------------------------------------------------------
MONO_CELL = (6.1, 8.3, 9.7, 90.0, 113.4, 90.0)
MONO_GROUP = "P 1 21/c 1"
MONO_ATOMS = [("Fe1", "Fe", (0.1234, 0.2210, 0.3456), 0.45), ("O1", "O", (0.3310, 0.0520, 0.1870), 0.70),
              ("O2", "O", (0.7650, 0.3810, 0.4120), 0.80)]


def mono_structure():
    cs = crystal.symmetry(unit_cell=MONO_CELL, space_group_symbol=MONO_GROUP)
    scatterers = flex.xray_scatterer([xray.scatterer(label=l, site=s, b=b, scattering_type=t)
                                      for l, t, s, b in MONO_ATOMS])
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    xs.scattering_type_registry(table="it1992")
    return xs


def qkd_structure_lines(title):
    lines = ["Title " + title, "Cell " + " ".join("%g" % x for x in MONO_CELL), "Spgr P 1 21/c 1"]
    for l, t, s, b in MONO_ATOMS:
        lines.append("Atom %-4s %-2s %8.4f %8.4f %8.4f %6.2f 1.0" % (l, t, s[0], s[1], s[2], b))
    return lines


def write_reflections():
    """|F| of the crystal's reflections down to d = D_min/2 (the viewer's s = 1/D_min)."""
    xs = mono_structure()
    d_min_keyword = 2.0
    d_limit = d_min_keyword / 2.0
    sg = xs.space_group()
    uc = xs.unit_cell()
    count = 0
    picked = []
    m = 12
    for h in range(-m, m + 1):
        for k in range(-m, m + 1):
            for l in range(-m, m + 1):
                if (h, k, l) == (0, 0, 0):
                    continue
                if uc.d((h, k, l)) < d_limit or sg.is_sys_absent((h, k, l)):
                    continue
                count += 1
    idx = [(1, 0, 0), (0, 2, 0), (1, 1, 0), (-1, 0, 2), (1, 0, 2), (2, 1, 1), (-2, 3, 1), (0, 4, 3), (3, -2, -1),
           (-3, 1, 4), (1, 5, -2), (4, 0, 0), (-4, 2, 5), (2, -6, 3), (0, 1, 1), (5, 1, -3)]
    idx = [h for h in idx if uc.d(h) >= d_limit and not sg.is_sys_absent(h)]
    ms = miller.set(crystal_symmetry=xs, indices=flex.miller_index(idx),
                    anomalous_flag=True)
    fc = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    with open(os.path.join(DATA, "reflections_reference.txt"), "w") as f:
        f.write("# cctbx, it1992 form factors, no anomalous terms: %s %s, D_MIN %g\n" %
                (MONO_GROUP, " ".join("%g" % x for x in MONO_CELL), d_min_keyword))
        f.write("count %d\n" % count)
        for h, F, d in zip(fc.indices(), fc.data(), fc.d_spacings().data()):
            f.write("%4d %4d %4d %10.5f %12.5f\n" % (h[0], h[1], h[2], d, abs(F)))
    with open(os.path.join(DATA, "reflections.qkd"), "w") as f:
        f.write("\n".join(qkd_structure_lines("reflections of the monoclinic crystal")) + "\n")
        f.write("D_MIN %g\nRADIATION X-rays\n" % d_min_keyword)


# ---------------------------------------------------------------------------
# Diffractometer geometry: a numpy transcription, rotations written out.
# ---------------------------------------------------------------------------
def rz(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1.0]])


def ry(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, 0, s], [0, 1.0, 0], [-s, 0, c]])


def z1_gam_om_chi_phi(lam, gam, om, chi, phi):
    g, o, c, p = (math.radians(x) for x in (gam, om, chi, phi))
    x, y, z = math.sin(g) / lam, (math.cos(g) - 1) / lam, 0.0
    x, y = x * math.cos(o) - y * math.sin(o), x * math.sin(o) + y * math.cos(o)
    x, z = x * math.cos(c) - z * math.sin(c), x * math.sin(c) + z * math.cos(c)
    x, y = x * math.cos(p) - y * math.sin(p), x * math.sin(p) + y * math.cos(p)
    return np.array([x, y, z])


def z_gam_om_nu(lam, gam, om, nu):
    g, o, n = (math.radians(x) for x in (gam, om, nu))
    x, y, z = math.sin(g) * math.cos(n) / lam, (math.cos(g) * math.cos(n) - 1) / lam, math.sin(n) / lam
    x, y = x * math.cos(o) - y * math.sin(o), x * math.sin(o) + y * math.cos(o)
    return np.array([x, y, z])


def area(lam, dist, x, y, arm):
    d = np.array([x, dist, y]) / math.sqrt(x * x + dist * dist + y * y)
    t = arm @ d
    return (t - np.array([0, 1.0, 0])) / lam


def angle_vector(geom, lam, dist, w):
    gam, nu, om, chi, phi, x, y = w
    if geom == 0:
        return z1_gam_om_chi_phi(lam, 2 * om, om, chi, phi)
    if geom == 1:
        return z1_gam_om_chi_phi(lam, gam, om, chi, phi)
    if geom == 2:
        lab = area(lam, dist, x, y, rz(gam))
        return (rz(om) @ ry(chi) @ rz(phi)).T @ lab
    if geom == 3:
        return z_gam_om_nu(lam, gam, om, nu)
    return area(lam, dist, x, y, rz(gam) @ rz(nu))


def write_angles():
    lam, dist = 1.2, 120.0
    with open(os.path.join(DATA, "angles_reference.txt"), "w") as f:
        f.write("# geometry | gamma nu omega chi phi x y | z (1/angstrom); lambda %g, detector distance %g\n" %
                (lam, dist))
        for geom in range(6):
            for _ in range(4):
                w = [RNG.uniform(5, 110), RNG.uniform(-20, 20), RNG.uniform(-60, 60), RNG.uniform(-90, 90),
                     RNG.uniform(-180, 180), RNG.uniform(-40, 40), RNG.uniform(-30, 30)]
                w = [round(x, 3) for x in w]
                z = angle_vector(geom, lam, dist, w)
                f.write("%d | %s | %s\n" % (geom, " ".join("%.3f" % x for x in w), " ".join("%.7f" % x for x in z)))


# ---------------------------------------------------------------------------
# The cell-search examples.
# ---------------------------------------------------------------------------
def random_rotation():
    q = RNG.normal(size=4)
    q /= np.linalg.norm(q)
    a, b, c, d = q
    return np.array([[a * a + b * b - c * c - d * d, 2 * (b * c - a * d), 2 * (b * d + a * c)],
                     [2 * (b * c + a * d), a * a - b * b + c * c - d * d, 2 * (c * d - a * b)],
                     [2 * (b * d - a * c), 2 * (c * d + a * b), a * a - b * b - c * c + d * d]])


def niggli_and_conventional(cell):
    lattice = direct_basis(cell).T  # rows a, b, c
    niggli = spglib.niggli_reduce(lattice)
    lengths = np.linalg.norm(niggli, axis=1)
    ang = [math.degrees(math.acos(niggli[j] @ niggli[k] / lengths[j] / lengths[k])) for j, k in ((1, 2), (0, 2), (0, 1))]
    uc = uctbx.unit_cell(cell)
    nig_uc = uc.niggli_cell()
    group = sgtbx.lattice_symmetry.group(nig_uc, max_delta=3.0)
    cs = crystal.symmetry(unit_cell=nig_uc, space_group=group)
    ref = cs.change_basis(cs.change_of_basis_op_to_reference_setting())
    return list(lengths) + ang, ref.unit_cell().parameters(), str(sgtbx.space_group_info(group=group))


def bisecting_angles(lam, z):
    q = np.linalg.norm(z)
    theta = math.degrees(math.asin(q * lam / 2))
    chi = math.degrees(math.asin(z[2] / q))
    phi = math.degrees(math.atan2(z[1], z[0]))
    return theta, chi, phi


def write_monoclinic_example(f):
    lam, d_min = 1.0, 1.5
    xs = mono_structure()
    sg, uc = xs.space_group(), xs.unit_cell()
    U = random_rotation()
    UB = U @ reciprocal_basis(MONO_CELL)
    hkls = []
    m = 6
    for h in range(-m, m + 1):
        for k in range(-m, m + 1):
            for l in range(-m, m + 1):
                hkl = (h, k, l)
                if hkl == (0, 0, 0) or sg.is_sys_absent(hkl):
                    continue
                if 1.0 / uc.d(hkl) <= 0.55:
                    hkls.append(hkl)
    chosen = [hkls[i] for i in sorted(RNG.choice(len(hkls), size=70, replace=False))]
    ms = miller.set(crystal_symmetry=xs, indices=flex.miller_index(chosen),
                    anomalous_flag=True)
    f2 = [abs(x) ** 2 for x in ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()]
    top = max(f2)
    lines = []
    for hkl, i in zip(chosen, f2):
        th, chi, phi = bisecting_angles(lam, UB @ np.array(hkl, float))
        th, chi, phi = (x + RNG.normal(scale=0.02) for x in (th, chi, phi))
        lines.append("%9.3f %9.3f %9.3f %9.2f" % (th, chi, phi, 10 + 990 * i / top))
    strays = []
    for _ in range(3):
        z = RNG.normal(size=3)
        z *= RNG.uniform(0.2, 0.5) / np.linalg.norm(z)
        th, chi, phi = bisecting_angles(lam, z)
        strays.append("%9.3f %9.3f %9.3f %9.2f" % (th, chi, phi, 40.0))
    # The strays among the true spots, not at the end.
    for pos, s in zip((11, 37, 58), strays):
        lines.insert(pos, s)
    stray_numbers = [i + 1 for i, l in enumerate(lines) if l in strays]
    with open(os.path.join(EXAMPLES, "monoclinic.ang"), "w") as g:
        g.write("\n".join(lines) + "\n")
    with open(os.path.join(EXAMPLES, "monoclinic.qkd"), "w") as g:
        g.write("\n".join(qkd_structure_lines("monoclinic crystal measured in bisecting geometry")) + "\n")
        g.write("! The viewer's keywords\nRADIATION X-rays\nWAVE %g\nD_MIN %g\nDIFGEOM 0\nANGFIL monoclinic.ang\n" %
                (lam, d_min))
    niggli, conv, lattice = niggli_and_conventional(MONO_CELL)
    f.write("monoclinic cell %s\n" % " ".join("%g" % x for x in MONO_CELL))
    f.write("monoclinic ub %s\n" % " ".join("%.8f" % x for x in UB.ravel()))
    f.write("monoclinic strays %s\n" % " ".join(map(str, stray_numbers)))
    f.write("monoclinic niggli %s\n" % " ".join("%.5f" % x for x in niggli))
    f.write("monoclinic conventional %s\n" % " ".join("%.5f" % x for x in conv))
    f.write("# lattice symmetry (cctbx, 3 degrees): %s\n" % lattice)
    # The crystal's group carried into the found cell (the Niggli cell, here conventional)
    # and the h0l reflections it extinguishes there (|h|, |l| <= 3).
    found = crystal.symmetry(unit_cell=MONO_CELL, space_group_symbol=MONO_GROUP)
    found = found.change_basis(found.change_of_basis_op_to_niggli_cell())
    absent = [(h, l) for h in range(-3, 4) for l in range(-3, 4)
              if (h, l) != (0, 0) and found.space_group().is_sys_absent((h, 0, l))]
    f.write("monoclinic found group %s\n" % found.space_group_info())
    f.write("monoclinic found h0l absent %s\n" % " ".join("%d %d" % x for x in absent))


ED_CELL = (5.4, 7.1, 8.6, 90.0, 90.0, 90.0)
ED_ZONES = [(1, 0, 0), (0, 0, 1), (1, 0, 1), (1, 0, -1), (2, 0, 1), (1, 0, 2)]


def write_ed_example(f):
    """A tilt series about b*: the zone axes [u 0 w] of the planes that hold b*."""
    d_min = 1.2
    B = reciprocal_basis(ED_CELL)
    U = random_rotation()
    UB = U @ B
    x = UB @ np.array([0, 1.0, 0])
    u1 = np.linalg.norm(x)
    x /= u1
    planes = []
    for uvw in ED_ZONES:
        h2 = np.array([uvw[2], 0, -uvw[0]], float)
        g2 = UB @ h2
        y = g2 - (g2 @ x) * x
        y /= np.linalg.norm(y)
        angle = math.degrees(math.acos(np.clip(g2 @ x / np.linalg.norm(g2), -1, 1)))
        planes.append([u1, np.linalg.norm(g2), angle, y, uvw])
    planes.sort(key=lambda p: p[1])
    y1 = planes[0][3]
    z1 = np.cross(x, y1)
    lines = ["! Electron-diffraction planes of an orthorhombic crystal, a tilt series about b*",
             "camera_constant 1.0", "angular_tolerance 2.0", "reciprocal_length_tolerance 0.002",
             "reciprocal_bases"]
    expected = []
    for u1_, u2, angle, y, uvw in planes:
        ref = math.degrees(math.atan2(y @ z1, y @ y1))
        lines.append("%9.5f %9.5f %9.4f %9.4f  P  ! zone [%d %d %d]" % (u1_, u2, angle, ref, uvw[0], uvw[1], uvw[2]))
        expected.append(uvw)
    lines.append("end_reciprocal_bases")
    with open(os.path.join(EXAMPLES, "ed_planes.eld"), "w") as g:
        g.write("\n".join(lines) + "\n")
    # The lattice in the frame of the view: x along b*, y in the first plane.
    lab = np.vstack([x, y1, z1])
    with open(os.path.join(EXAMPLES, "ed_planes.qkd"), "w") as g:
        g.write("Title orthorhombic crystal seen in electron diffraction\nCell %s\nSpgr P m m m\n" %
                " ".join("%g" % v for v in ED_CELL))
        g.write("! The viewer's keywords\nRADIATION electrons\nD_MIN %g\nELDFIL ed_planes.eld\n" % d_min)
    niggli, conv, lattice = niggli_and_conventional(ED_CELL)
    f.write("ed cell %s\n" % " ".join("%g" % v for v in ED_CELL))
    f.write("ed ub %s\n" % " ".join("%.8f" % v for v in (lab @ UB).ravel()))
    for uvw in expected:
        f.write("ed zone %d %d %d\n" % uvw)
    f.write("ed niggli %s\n" % " ".join("%.5f" % v for v in niggli))
    f.write("ed conventional %s\n" % " ".join("%.5f" % v for v in conv))
    f.write("# lattice symmetry (cctbx, 3 degrees): %s\n" % lattice)


def main():
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(EXAMPLES, exist_ok=True)
    write_frames()
    write_reflections()
    write_angles()
    with open(os.path.join(DATA, "search_reference.txt"), "w") as f:
        f.write("# Known cells and UB matrices (row by row, Cartesian = UB h) of the examples; Niggli cells\n"
                "# from spglib.niggli_reduce, conventional cells from cctbx's lattice symmetry.\n")
        write_monoclinic_example(f)
        write_ed_example(f)


if __name__ == "__main__":
    main()
