#!/usr/bin/python3
"""Writes the rigid-body control files of refinement/rigid_bodies/tests/data: the global
lines of the single-pattern fixture of the reader with one rigid-body phase each."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
OUT = os.path.join(ROOT, "refinement/rigid_bodies/tests/data")

head = open(os.path.join(ROOT, "refinement/control_file/tests/data/single_pattern.pcr")).read()
pre = head[:head.index("PbSO4\n!\n!Nat")]
post_profile = head[head.index("!-------> Profile Parameters"):head.index("! Soft distance constraints:")]
tail = "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n    15.000     100.000       1\n"

H1 = "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc\n"
H2S = "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND\n"
H2Z = "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND\n"


def zeros(n):
    return "".join("%9.2f" % 0 for _ in range(n))


def phase(title, nat, furth, atoms, group="P n m a", tls=""):
    s = title + "\n!\n!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n"
    s += "%4d   0   0 0.0 0.0 0.0   4   0   0   0 %4d       1000.0    0   0   0\n!\n" % (nat, furth)
    s += "%-25s<--Space group symbol\n" % group
    s += atoms + post_profile
    if tls:
        s += "! TLS parameters: \n" + tls
    return s


def first(label, typ, xyz, b, occ, p6, th, ph, internal, origin, chi, p16, deg, kind, fmt="%9.5f%9.3f%9.3f"):
    l1 = "%-6s %-4s  " % (label, typ) + "%9.5f" * 6 % (*xyz, b, occ, p6) + "%9.3f%9.3f%3d\n" % (th, ph, 0)
    l2 = " " * 13 + zeros(8) + "\n"
    l3 = "    " + fmt % internal + "%9.5f%9.5f%9.5f" % origin + "%9.3f%9.3f" % (chi, p16) + "%6d%6d\n" % (deg, kind)
    return l1 + l2 + l3 + "    " + zeros(7) + "\n"


def member(label, typ, b, occ, conn, internal, fmt="%9.5f%9.3f%9.3f", xyz=(0.0, 0.0, 0.0)):
    l1 = "%-6s %-4s  " % (label, typ) + "%9.5f" * 5 % (*xyz, b, occ) + "        %4d%4d%4d       %3d\n" % (*conn, 0)
    return l1 + " " * 13 + zeros(5) + "\n" + "    " + fmt % internal + "\n" + "    " + zeros(3) + "\n"


def free(label, typ, xyz, b, occ, nt, flags=(0, 0), betas=None):
    l1 = "%-6s %-4s  " % (label, typ) + "%9.5f" * 5 % (*xyz, b, occ) + " " * 20 + "%3d%3d%3d%3d\n" % (nt, *flags, 0)
    s = l1 + " " * 13 + zeros(5) + "\n"
    if betas:
        s += "    " + "".join("%9.5f" % v for v in betas) + "\n" + "    " + zeros(6) + "\n"
    return s


def write(name, text):
    with open(os.path.join(OUT, name), "w") as f:
        f.write(pre + text + tail)


# A listed spherical group, a satellite on two reference atoms of it, a free atom.
a = H1 + H2S
a += first("C1", "C", (0, 0, 0), 1.0, 1.0, -1.0, 30.0, 45.0, (0.0, 0.0, 0.0), (0.25, 0.25, 0.25), 10.0, 0.0, 1, 0)
a += member("C2", "C", 1.0, 1.0, (0, 0, 0), (1.4, 90.0, 0.0))
a += member("C3", "C", 1.0, 1.0, (0, 0, 0), (1.4, 90.0, 120.0))
a += first("O1", "O", (0, 0, 0), 1.5, 1.0, -2.01, 0.0, 0.0, (0.0, 0.0, 0.0), (0.0, 0.0, 0.0), 0.0, 2.03, 1, 0)
a += member("O2", "O", 1.5, 1.0, (0, 0, 0), (1.2, 60.0, 30.0))
a += free("Ow", "O", (0.5, 0.1, 0.3), 2.0, 0.5, 0)
write("rbg_spherical.pcr", phase("Spherical groups", 6, 0, a))

# A listed TLS group in Cartesian coordinates with its masses, a free atom whose Uij become betas.
names = ["T11", "T22", "T33", "T12", "T13", "T23", "L11", "L22", "L33", "L12", "L13", "L23",
         "S11", "S22", "S33", "S12", "S13", "S23", "S21", "S31", "S32"]
values = [0.02, 0.03, 0.025, 0.001, 0.002, -0.001, 0.002, 0.003, 0.001, 0.0005, 0.0, 0.0002,
          0.001, 0.0, -0.002, 0.0003, 0.0, 0.0001, 0.0002, -0.0001, 0.0]
tls = "".join("%-14s%14.6f%14.6f\n" % (n, v, 0.0) for n, v in zip(names, values))
a = H1 + H2S
a += first("N1", "N", (0, 0, 0), 1.0, 1.0, -5.01, 20.0, 10.0, (0.0, 0.0, 0.0), (0.5, 0.25, 0.1), 5.0, 0.0, 1, 1,
           fmt="%9.5f%9.5f%9.5f")
a += member("N2", "N", 1.0, 1.0, (0, 0, 0), (1.1, 0.0, 0.0), fmt="%9.5f%9.5f%9.5f")
a += member("N3", "C", 1.0, 1.0, (0, 0, 0), (0.0, 1.2, 0.3), fmt="%9.5f%9.5f%9.5f")
a += free("Cl", "CL", (0.1, 0.2, 0.3), 1.0, 1.0, 2, flags=(1, -1), betas=(0.01, 0.02, 0.015, 0.001, 0.0, -0.002))
write("rbg_cartesian.pcr", phase("Cartesian TLS group", 4, 21, a, tls=tls))

# A cylindrical group with masses, and a group given by three points in fractional coordinates.
a = H1 + H2S
a += first("S1", "S", (0, 0, 0), 1.0, 1.0, -1.01, 90.0, 0.0, (0.0, 0.0, 0.0), (0.1, 0.2, 0.3), 0.0, 0.0, 1, 2)
a += member("S2", "O", 1.0, 1.0, (0, 0, 0), (1.5, 0.0, 0.0))
a += member("S3", "O", 1.0, 1.0, (0, 0, 0), (1.2, 90.0, 0.8))
# The second frame point is a position, not angles: given with DEG 0 it is read as it stands,
# and KIND 0 takes the spherical coordinates the set-up generates from the next cycle on.
a += first("P1", "P", (0.5, 0.5, 0.6), 1.0, 1.0, -3.01, 0.0, 0.0, (0.6, 0.55, 0.5), (0.45, 0.48, 0.5), 0.0, 0.0, 0, 0,
           fmt="%9.5f%9.5f%9.5f")
a += member("P2", "O", 1.0, 1.0, (0, 0, 0), (0.0, 0.0, 0.0), xyz=(0.6, 0.55, 0.52))
write("rbg_cylindrical.pcr", phase("Cylindrical and three-point groups", 5, 0, a))

# A molecule given as a Z-matrix, and free atoms.
a = H1 + H2Z
a += first("M1", "C", (0, 0, 0), 1.0, 1.0, 4.0, 40.0, 20.0, (0.0, 0.0, 0.0), (0.3, 0.3, 0.3), 60.0, 0.0, 1, 3)
a += member("M2", "C", 1.0, 1.0, (1, 0, 0), (1.54, 0.0, 0.0))
a += member("M3", "O", 1.0, 1.0, (2, 1, 0), (1.43, 109.5, 0.0))
a += member("M4", "H", 1.0, 1.0, (3, 2, 1), (0.96, 108.0, -60.0))
a += free("Na", "NA", (0.0, 0.0, 0.0), 1.0, 0.5, 0)
a += free("Cu", "CU", (0.5, 0.0, 0.5), 0.8, 0.5, 0)
write("rbg_zmatrix.pcr", phase("Z-matrix molecule", 6, 0, a))
