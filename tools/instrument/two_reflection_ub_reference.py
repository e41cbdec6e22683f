#!/usr/bin/python3
"""Reference values of the two-reflection orientation test of the instrument library.

An independent double-precision implementation, with numpy, of the
two-reflection method of Busing and Levy (Acta Cryst. 22, 457, 1967): the B
matrix from the reciprocal cell that python3-cctbx uctbx gives, the scattering
vectors of two reflections from their measured bisecting settings
(2theta, omega, chi, phi), U = T_phi T_c^T from the two orthonormal frames,
UB = U B, and the bisecting settings of further reflections from UB.

The "measured" settings are those of a crystal turned by known Euler angles,
rounded to 0.01 degree as a diffractometer reads them. Pinned in
library/instrument/tests/test_geometry_orientation.cpp.
Run: /usr/bin/python3 tools/instrument/two_reflection_ub_reference.py
"""
import numpy as np
from cctbx import uctbx

wave = 0.7107
cell = (5.28, 7.14, 9.07, 90.0, 103.5, 90.0)
h1, h2 = (1.0, 0.0, 0.0), (0.0, 1.0, 1.0)
others = [(1.0, 2.0, -3.0), (2.0, -1.0, 1.0), (0.0, 0.0, 4.0), (-3.0, 1.0, 2.0)]

uc = uctbx.unit_cell(cell)
ra, rb, rc, ral, rbe, rga = uc.reciprocal_parameters()
d = np.radians
B = np.array([[ra, rb * np.cos(d(rga)), rc * np.cos(d(rbe))],
              [0.0, rb * np.sin(d(rga)), -rc * np.sin(d(rbe)) * np.cos(d(cell[3]))],
              [0.0, 0.0, 1.0 / cell[2]]])


def rz(a):  # the omega and phi matrix of the Busing-Levy frames
    c, s = np.cos(d(a)), np.sin(d(a))
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def ry(a):  # the chi matrix
    c, s = np.cos(d(a)), np.sin(d(a))
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def bisecting(z):
    q = np.linalg.norm(z)
    theta = np.degrees(np.arcsin(wave * q / 2.0))
    phi = np.degrees(np.arctan2(z[1], z[0]))
    chi = np.degrees(np.arctan2(z[2], np.hypot(z[0], z[1])))
    return np.array([2.0 * theta, theta, chi, phi])


def z_of_setting(tth, om, chi, phi):
    q = 2.0 * np.sin(d(tth / 2.0)) / wave
    a = d(om - tth / 2.0)
    c, p = d(chi), d(phi)
    return q * np.array([np.cos(p) * np.cos(c) * np.cos(a) - np.sin(p) * np.sin(a),
                         np.sin(p) * np.cos(c) * np.cos(a) + np.cos(p) * np.sin(a),
                         np.sin(c) * np.cos(a)])


def frame(p, q):
    t1 = p / np.linalg.norm(p)
    t3 = np.cross(p, q)
    t3 /= np.linalg.norm(t3)
    t2 = np.cross(t3, t1)
    return np.column_stack([t1, t2, t3])


u_true = rz(23.0) @ ry(-41.0) @ rz(112.0)
measured = [np.round(bisecting(u_true @ B @ np.array(h)), 2) for h in (h1, h2)]
z1, z2 = (z_of_setting(*m) for m in measured)
U = frame(z1, z2) @ frame(B @ np.array(h1), B @ np.array(h2)).T
UB = U @ B
print("measured settings (2theta omega chi phi):")
for h, m in zip((h1, h2), measured):
    print("  %s %s" % (h, " ".join("%.2f" % v for v in m)))
print("UB:")
for row in UB:
    print("  " + " ".join("%.8f" % v for v in row))
print("settings of further reflections:")
for h in others:
    print("  %s %s" % (h, " ".join("%.4f" % v for v in bisecting(UB @ np.array(h)))))
