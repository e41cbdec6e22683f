#!/usr/bin/python3
"""Molecules and reference frames of the brimsel tests, with numpy.

    /usr/bin/python3 tools/brimsel/frame_reference.py

For each molecule of the table (a tetrahedron, a planar ring, a chain) it writes
programs/brimsel/tests/data/<name>.qkd: a CELL line and a MOLEX block of fractional
coordinates followed by its XYZ_FRAME instruction (points P1, P2, P3), and
programs/brimsel/tests/data/frame_reference.txt with numpy's transcription of the frame:

  MOLECULE name n                the file and its atom count
  CELL a b c alpha beta gamma
  ORTH m11 ... m33               the crystal-to-Cartesian matrix of the frame "AB" (a along X,
                                 b in the XY plane), row by row
  FRAME f11 ... f33              z along P1-P3, y normal to the plane (P1-P3, P2-P3), x = y cross z;
                                 the columns of the matrix are x, y, z, row by row
  ANGLES phi theta chi           F = Rz(phi) Ry(theta) Rz(chi), degrees
  ATOM label x y z xc yc zc r theta phi
                                 fractional input; internal Cartesian F^T M (x - P3);
                                 spherical r = |xc|, theta from +Z, phi = atan2(yc, xc) in degrees
  END

examples/brimsel/so4.qkd is the tetrahedron's file.
"""
import math
import os

import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "programs", "brimsel", "tests", "data")
EXAMPLES = os.path.join(ROOT, "examples", "brimsel")


def orth(a, b, c, al, be, ga):
    al, be, ga = (math.radians(v) for v in (al, be, ga))
    v = a * b * c * math.sqrt(1 - math.cos(al) ** 2 - math.cos(be) ** 2 - math.cos(ga) ** 2 +
                              2 * math.cos(al) * math.cos(be) * math.cos(ga))
    return np.array([[a, b * math.cos(ga), c * math.cos(be)],
                     [0.0, b * math.sin(ga), c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)],
                     [0.0, 0.0, v / (a * b * math.sin(ga))]])


def rotation(axis, angle):
    axis = np.asarray(axis, float) / np.linalg.norm(axis)
    k = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]])
    t = math.radians(angle)
    return np.eye(3) + math.sin(t) * k + (1 - math.cos(t)) * k @ k


def tetrahedron():
    """The SO4 group of anglesite (PbSO4, P n m a): S and its four O, fractional."""
    cell = (8.4803, 5.3989, 6.9597, 90.0, 90.0, 90.0)
    atoms = [("S", "S", (0.0594, 0.25, 0.6901)), ("O1", "O", (-0.0858, 0.25, 0.5891)),
             ("O2", "O", (0.1875, 0.25, 0.5492)), ("O3", "O", (0.0871, 0.0212, 0.8146)),
             ("O3b", "O", (0.0871, 0.4788, 0.8146))]
    # z along S -> O2, x in the plane of O2 and O3.
    frame = [atoms[2][2], atoms[3][2], atoms[0][2]]
    return "so4", cell, atoms, frame


def ring():
    """A planar six-membered ring (C-C 1.39 A) in a monoclinic cell, turned and moved."""
    cell = (7.40, 9.10, 6.80, 90.0, 103.5, 90.0)
    m = orth(*cell)
    r = rotation((0.3, -0.5, 0.8), 37.0)
    centre = np.array([0.31, 0.42, 0.18])
    atoms = []
    for k in range(6):
        t = math.radians(60.0 * k)
        xc = r @ np.array([1.39 * math.cos(t), 1.39 * math.sin(t), 0.0])
        atoms.append(("C%d" % (k + 1), "C", tuple(np.linalg.solve(m, xc) + centre)))
    # The centre of the ring as P3 (no atom there), z towards C1, x towards C2.
    frame = [atoms[0][2], atoms[1][2], tuple(centre)]
    return "ring", cell, atoms, frame


def chain():
    """A five-atom zigzag chain (1.53 A, 112 degrees; torsions 180 and 65) in a triclinic cell."""
    cell = (6.10, 7.30, 8.90, 81.5, 97.2, 112.8)
    m = orth(*cell)
    d, angle, torsions = 1.53, math.radians(112.0), [180.0, 65.0]
    p = [np.zeros(3), np.array([d, 0.0, 0.0]),
         np.array([d - d * math.cos(angle), d * math.sin(angle), 0.0])]
    for tor in torsions:  # each new atom from the last three, by its distance, angle and torsion
        a, b, c = p[-3], p[-2], p[-1]
        bc = (c - b) / np.linalg.norm(c - b)
        n = np.cross(b - a, bc)
        n /= np.linalg.norm(n)
        mm = np.array([bc, np.cross(n, bc), n]).T
        t = math.radians(tor)
        local = np.array([-d * math.cos(angle), d * math.sin(angle) * math.cos(t), d * math.sin(angle) * math.sin(t)])
        p.append(c + mm @ local)
    r = rotation((-0.2, 0.7, 0.4), 71.0)
    start = np.array([0.12, 0.27, 0.33])
    atoms = [("C%d" % (k + 1), "C", tuple(np.linalg.solve(m, r @ q) + start)) for k, q in enumerate(p)]
    frame = [atoms[1][2], atoms[2][2], atoms[0][2]]
    return "chain", cell, atoms, frame


def rounded(v):
    return tuple(round(float(x), 5) for x in v)


def qkd(name, cell, atoms, frame):
    lines = ["TITLE %s placed in the frame of three points" % name,
             "CELL " + " ".join("%.4f" % v for v in cell),
             "MOLEX %d %s F" % (len(atoms), name),
             "  0.0 0.0 0.0  0.0 0.0 0.0  P ---",
             "  0 0 0 0 0 0"]
    for lab, sp, x in atoms:
        lines.append("%-4s %-3s %9.5f %9.5f %9.5f  0 0 0  1.00 1.00" % ((lab, sp) + x))
    lines.append("XYZ_FRAME " + "  ".join("%9.5f %9.5f %9.5f" % p for p in frame))
    return "\n".join(lines) + "\n"


def reference(name, cell, atoms, frame):
    m = orth(*cell)
    p1, p2, p3 = (np.array(p) for p in frame)
    z = m @ (p1 - p3)
    z /= np.linalg.norm(z)
    y = np.cross(z, m @ (p2 - p3))
    y /= np.linalg.norm(y)
    x = np.cross(y, z)
    f = np.array([x, y, z]).T
    theta = math.degrees(math.acos(max(-1.0, min(1.0, f[2, 2]))))
    phi = math.degrees(math.atan2(f[1, 2], f[0, 2]))
    chi = math.degrees(math.atan2(f[2, 1], -f[2, 0]))
    out = ["MOLECULE %s %d" % (name, len(atoms)), "CELL " + " ".join("%.4f" % v for v in cell),
           "ORTH " + " ".join("%.9g" % v for v in m.flatten()), "FRAME " + " ".join("%.9g" % v for v in f.flatten()),
           "ANGLES %.6f %.6f %.6f" % (phi, theta, chi)]
    for lab, _, xf in atoms:
        xc = f.T @ m @ (np.array(xf) - p3)
        rr = float(np.linalg.norm(xc))
        th = math.degrees(math.acos(xc[2] / rr)) if rr > 1e-6 else 0.0
        ph = math.degrees(math.atan2(xc[1], xc[0])) if rr > 1e-6 else 0.0
        out.append("ATOM %s %.5f %.5f %.5f %.7f %.7f %.7f %.7f %.5f %.5f" % ((lab,) + tuple(xf) + tuple(xc) +
                                                                          (rr, th, ph)))
    out.append("END")
    return out


def main():
    os.makedirs(DATA, exist_ok=True)
    ref = ["# frame_reference.txt: written by tools/brimsel/frame_reference.py; do not edit"]
    for make in (tetrahedron, ring, chain):
        name, cell, atoms, frame = make()
        atoms = [(lab, sp, rounded(x)) for lab, sp, x in atoms]
        frame = [rounded(p) for p in frame]
        text = qkd(name, cell, atoms, frame)
        with open(os.path.join(DATA, name + ".qkd"), "w") as f:
            f.write(text)
        if name == "so4":
            os.makedirs(EXAMPLES, exist_ok=True)
            with open(os.path.join(EXAMPLES, "so4.qkd"), "w") as f:
                f.write(text)
        ref += reference(name, cell, atoms, frame)
    with open(os.path.join(DATA, "frame_reference.txt"), "w") as f:
        f.write("\n".join(ref) + "\n")


if __name__ == "__main__":
    main()
