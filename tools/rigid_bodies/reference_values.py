#!/usr/bin/python3
"""Reference values of the rigid-body tests, written to
refinement/rigid_bodies/tests/data/reference_values.txt (one "key value..." line each):

- zmat_*: a Z-matrix (C-C-O-H) turned into Cartesian coordinates by Open Babel (gzmat
  reader), with its torsion; the tests compare the frame-free distances and handedness.
- chain_*: Cartesian coordinates of a five-atom chain and Open Babel's distances, angles and
  torsions to the atoms before each one, the Z-matrix the conversion back must give.
- group_*: atom positions of a group placed from its origin and angles by the rotation
  R = Rz(phi) Ry(theta) Rz(chi) acting on r (sin t cos(p + chi), sin t sin(p + chi), cos t)
  through Rz(phi) Ry(theta), in numpy, for the spherical and Cartesian fixtures.
- tls_*: eigenvalues (ascending) of 100 T and of (180/pi)^2 L of the Cartesian fixture (numpy eigh).
- beta_*: betas of the Uij of its free atom (cctbx adptbx), in the cell of the fixtures.
- mass_*: mass and fractional centre of mass of the three-point group of the cylindrical
  fixture with periodictable masses.
"""
import math
import os

import numpy as np
import periodictable
from cctbx import adptbx, uctbx
from openbabel import openbabel as ob

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                   "refinement/rigid_bodies/tests/data/reference_values.txt")
CELL = (8.48, 5.398, 6.958, 90.0, 90.0, 90.0)
lines = []


def put(key, values):
    lines.append(key + " " + " ".join("%.9g" % v for v in values))


# Z-matrix to Cartesian.
conv = ob.OBConversion()
conv.SetInFormat("gzmat")
mol = ob.OBMol()
conv.ReadString(mol, "#\n\nzmat\n\n0 1\nC\nC 1 1.54\nO 2 1.43 1 109.5\nH 3 0.96 2 108.0 1 -60.0\n\n")
for i, a in enumerate(ob.OBMolAtomIter(mol), 1):
    put("zmat_xyz_%d" % i, (a.GetX(), a.GetY(), a.GetZ()))
put("zmat_torsion_4321", (mol.GetTorsion(4, 3, 2, 1),))

# Cartesian chain back to a Z-matrix.
chain = [(0.1, 0.2, 0.3), (1.5, 0.3, 0.2), (2.1, 1.6, 0.4), (3.5, 1.8, 1.1), (4.0, 3.1, 1.9)]
cm = ob.OBMol()
for x in chain:
    a = cm.NewAtom()
    a.SetAtomicNum(6)
    a.SetVector(*x)
for i, x in enumerate(chain, 1):
    put("chain_xyz_%d" % i, x)
at = lambda k: cm.GetAtom(k)
for i in range(2, 6):
    d = at(i).GetDistance(at(i - 1))
    ang = cm.GetAngle(at(i), at(i - 1), at(i - 2)) if i >= 3 else 0.0
    tor = cm.GetTorsion(i, i - 1, i - 2, i - 3) if i >= 4 else 0.0
    put("chain_zmat_%d" % i, (d, ang, tor))

# Group placement.
A = np.diag([1 / CELL[0], 1 / CELL[1], 1 / CELL[2]])  # Cartesian to fractional, orthorhombic


def rz(a):
    return np.array([[math.cos(a), -math.sin(a), 0], [math.sin(a), math.cos(a), 0], [0, 0, 1]])


def ry(a):
    return np.array([[math.cos(a), 0, math.sin(a)], [0, 1, 0], [-math.sin(a), 0, math.cos(a)]])


def place(origin, theta, phi, chi, r, t, p):
    v = r * np.array([math.sin(t) * math.cos(p + chi), math.sin(t) * math.sin(p + chi), math.cos(t)])
    return A @ (rz(phi) @ ry(theta) @ v) + np.array(origin)


deg = math.radians
for k, (r, t, p) in enumerate([(1.4, 90.0, 0.0), (1.4, 90.0, 120.0)], 2):
    put("group_spherical_%d" % k, place((0.25, 0.25, 0.25), deg(30), deg(45), deg(10), r, deg(t), deg(p)))
for k, c in enumerate([(1.1, 0.0, 0.0), (0.0, 1.2, 0.3)], 2):
    r = math.sqrt(sum(x * x for x in c))
    t = math.acos(c[2] / r)
    p = math.atan2(c[1], c[0])
    put("group_cartesian_%d" % k, place((0.5, 0.25, 0.1), deg(20), deg(10), deg(5), r, t, p))

# TLS principal values.
T = [0.02, 0.03, 0.025, 0.001, 0.002, -0.001]
L = [0.002, 0.003, 0.001, 0.0005, 0.0, 0.0002]


def sym(v):
    return np.array([[v[0], v[3], v[4]], [v[3], v[1], v[5]], [v[4], v[5], v[2]]])


put("tls_t_eigen", np.linalg.eigh(100 * sym(T))[0])
put("tls_l_eigen", np.linalg.eigh(3282.8064 * sym(L))[0])

# Uij to betas.
uc = uctbx.unit_cell(CELL)
u = (0.01, 0.02, 0.015, 0.001, 0.0, -0.002)
put("beta_cl", adptbx.u_star_as_beta(adptbx.u_cart_as_u_star(uc, u)))
uc10 = uctbx.unit_cell((10, 10, 10, 90, 90, 90))
put("beta_cubic10_u11", adptbx.u_star_as_beta(adptbx.u_cart_as_u_star(uc10, (0.01, 0, 0, 0, 0, 0))))

# Centre of mass of the three-point group: atoms at the fractional positions given.
masses = [periodictable.P.mass, periodictable.O.mass]
pos = [np.array((0.5, 0.5, 0.6)), np.array((0.6, 0.55, 0.52))]
centre = sum(m * p for m, p in zip(masses, pos)) / sum(masses)
put("mass_three_point", [sum(masses)] + list(centre))

with open(OUT, "w") as f:
    f.write("\n".join(lines) + "\n")
