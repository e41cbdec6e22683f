#!/usr/bin/python3
"""Reference values for the tests of library/molecules.

Writes library/molecules/tests/data/molecule_reference.txt (run from the top of
the source tree with Debian's python3-numpy, python3-scipy, python3-cctbx and
python3-openbabel):

  EULER conv t1 t2 t3 m11 m12 m13 m21 m22 m23 m31 m32 m33
      orientation matrix Rz(t1) Ry(t2) Rz(t3) of the polar angles ("P"), or of
      the Euler angles (alp, bet, gam) = polar (alp + 90, bet, gam - 90) ("E");
      from scipy's intrinsic ZYZ rotation, checked against numpy's product.
  ORTH a b c alpha beta gamma m11 ... m33
      cctbx's orthogonalisation matrix (a along X, c* along Z), row by row.
  FRAC a b c alpha beta gamma x y z X Y Z
      cctbx's orthogonalisation of one fractional point.
  PLACED a b c alpha beta gamma conv t1 t2 t3 cx cy cz x y z X Y Z
      a point of a molecule placed at centre c with the orientation of conv/t:
      E^T . M . (x - c), M from cctbx, E from scipy.
  SPHERICAL d theta phi X Y Z
      (d sin(theta) cos(phi), d sin(theta) sin(phi), d cos(theta)), numpy.
  MOLECULE name n, then n lines ATOM element x y z, then the bonds that
  openbabel perceives (BOND i j, atoms from 1) and openbabel's internal
  coordinates (ZMAT k a b c distance angle torsion; torsion in openbabel's
  sign convention), then END. The geometries come from openbabel's 3-D
  builder and differ slightly from run to run; the tests compare against
  whichever geometry the fixture holds.
"""
import math
import sys

import numpy as np
from cctbx import uctbx
from openbabel import openbabel as ob
from openbabel import pybel
from scipy.spatial.transform import Rotation

OUT = "library/molecules/tests/data/molecule_reference.txt"


def rz(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = math.cos(math.radians(t)), math.sin(math.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def orientation(conv, a1, a2, a3):
    t1, t2, t3 = (a1 + 90.0, a2, a3 - 90.0) if conv == "E" else (a1, a2, a3)
    m = Rotation.from_euler("ZYZ", [t1, t2, t3], degrees=True).as_matrix()
    assert np.allclose(m, rz(t1) @ ry(t2) @ rz(t3), atol=1e-12)
    return m


def fmt(values):
    return " ".join("%.9g" % v for v in values)


def orth(cell):
    return np.array(uctbx.unit_cell(cell).orthogonalization_matrix()).reshape(3, 3)


def write(path, lines):
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote", path, len(lines), "lines", file=sys.stderr)


def main():
    lines = ["# molecule_reference.txt: written by tools/molecules/molecule_reference.py; do not edit"]

    angle_sets = [(0, 0, 0), (0, 90, 0), (30, 40, 50), (-75, 120, 200), (170, 15, -35), (90, 90, 90), (12.5, 180, 33)]
    for conv in ("P", "E"):
        for a in angle_sets:
            lines.append("EULER %s %s %s" % (conv, fmt(a), fmt(orientation(conv, *a).ravel())))

    cells = [(10, 10, 10, 90, 90, 90), (5.4, 7.9, 11.2, 90, 104.3, 90), (6.1, 7.3, 8.9, 81.5, 97.2, 112.8),
             (4.9, 4.9, 13.6, 90, 90, 120)]
    points = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (0.25, -0.4, 0.7), (1.3, 0.2, -0.15)]
    for cell in cells:
        m = orth(cell)
        lines.append("ORTH %s %s" % (fmt(cell), fmt(m.ravel())))
        for p in points:
            lines.append("FRAC %s %s %s" % (fmt(cell), fmt(p), fmt(m @ np.array(p))))

    placements = [("P", (30, 40, 50), (0.25, 0.25, 0.0)), ("E", (-20, 65, 110), (0.5, 0.1, 0.3))]
    for cell in cells[1:3]:
        m = orth(cell)
        for conv, angles, centre in placements:
            e = orientation(conv, *angles)
            for p in points[1:]:
                x = e.T @ (m @ (np.array(p) - np.array(centre)))
                lines.append("PLACED %s %s %s %s %s %s" % (fmt(cell), conv, fmt(angles), fmt(centre), fmt(p), fmt(x)))

    for d, theta, phi in [(1.5, 0, 0), (1.5, 180, 45), (2.0, 90, 0), (2.0, 90, 90), (1.09, 109.47, 120),
                          (3.2, 35, -150), (0.0, 60, 60), (-1.2, 70, 300), (2.5, 179.99, 10), (1.8, 0.01, 200)]:
        t, f = math.radians(theta), math.radians(phi)
        xyz = (d * math.sin(t) * math.cos(f), d * math.sin(t) * math.sin(f), d * math.cos(t))
        lines.append("SPHERICAL %s %s" % (fmt((d, theta, phi)), fmt(xyz)))

    # Molecules of clear bonding: a ring, a tetrahedral anion, a chain.
    for name, smiles in (("benzene", "c1ccccc1"), ("sulfate", "[O-]S(=O)(=O)[O-]"), ("butane", "CCCC"),
                         ("ethanol", "CCO")):
        mol = pybel.readstring("smi", smiles)
        mol.addh()
        mol.make3D()
        obmol = mol.OBMol
        lines.append("MOLECULE %s %d" % (name, obmol.NumAtoms()))
        for atom in ob.OBMolAtomIter(obmol):
            lines.append("ATOM %s %s" % (ob.GetSymbol(atom.GetAtomicNum()), fmt((atom.GetX(), atom.GetY(), atom.GetZ()))))
        for bond in ob.OBMolBondIter(obmol):
            i, j = sorted((bond.GetBeginAtomIdx(), bond.GetEndAtomIdx()))
            lines.append("BOND %d %d" % (i, j))
        for k, ic in enumerate(obmol.GetInternalCoord()):
            if ic is None or k < 3:
                continue
            refs = [a.GetIdx() if a else 0 for a in (ic._a, ic._b, ic._c)]
            lines.append("ZMAT %d %d %d %d %s" % (k, refs[0], refs[1], refs[2], fmt((ic._dst, ic._ang, ic._tor))))
        lines.append("END")

    write(OUT, lines)


if __name__ == "__main__":
    main()
