#!/usr/bin/python3
"""Reference intensities of rigid-body phases, written to
refinement/structure_factors/tests/data/rigid_body_reference.txt.

Each model is a phase of rigid-body groups given as the parameter store holds it (angles in
radians): the atoms of its groups are placed here with numpy from the group's origin,
orientation R = Rz(phi) Ry(theta) Rz(chi) and internal coordinates (spherical, Cartesian,
cylindrical, or a Z-matrix built atom by atom in the molecule's own frame), the Uij of the
atoms of TLS groups come from mmtbx.tls (U = T + A L A^T + A S + S^T A^T about the group's
centre of mass), and cctbx computes |F(hkl)|^2 of the expanded atom list by direct
summation with constant (neutron) scattering lengths.

Lines of the file:
  model NAME
  cell a b c alpha beta gamma
  group SYMBOL
  species SYMBOL b
  atom LABEL TYPE KIND P1 .. P16      (store slots 1-16; P1-P3 ignored for group atoms)
  beta B11 B22 B33 B12 B13 B23        (the betas of the atom before)
  tls T11 T22 T33 T12 T13 T23 L11 L22 L33 L12 L13 L23 S11 S22 S33 S12 S13 S23 S21 S31 S32
  refl h k l s2 I
  end
"""
import math
import os

import numpy as np
from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering
from mmtbx.tls import tools as tls_tools

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                   "refinement/structure_factors/tests/data/rigid_body_reference.txt")

B = {"C": 0.6646, "O": 0.5803, "N": 0.936, "S": 0.2847}
MASS = {"C": 12.01, "O": 16.0, "N": 14.01, "S": 32.06}
HKL = [(1, 0, 0), (0, 1, 1), (1, 1, 1), (2, 1, 0), (1, 2, 3), (3, 1, 2), (0, 4, 1), (2, 2, 2), (4, 3, 1),
       (1, 5, 2), (5, 0, 3), (3, 4, 4)]


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1.0]])


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1.0, 0], [-s, 0, c]])


def internal(kind, q):
    if kind == 1:
        return np.array(q)
    if kind == 2:
        rho, phi, z = q
        return np.array([rho * math.cos(phi), rho * math.sin(phi), z])
    r, t, p = q
    return r * np.array([math.sin(t) * math.cos(p), math.sin(t) * math.sin(p), math.cos(t)])


def zmatrix(qs, conn):
    """Positions of a Z-matrix molecule: atom 1 at the origin, atom 2 on +x, atom 3 in xy."""
    x = [np.zeros(3) for _ in qs]
    if len(qs) >= 2:
        x[1] = np.array([qs[1][0], 0.0, 0.0])
    if len(qs) >= 3:
        d, t = qs[2][0], qs[2][1]
        if conn[2][0] == 1:
            x[2] = np.array([d * math.cos(t), d * math.sin(t), 0.0])
        else:
            x[2] = np.array([x[1][0] + d * math.cos(math.pi - t), d * math.sin(math.pi - t), 0.0])
    for i in range(3, len(qs)):
        d, t, p = qs[i]
        a, b, c = (x[conn[i][k] - 1] for k in range(3))
        u = (b - a) / np.linalg.norm(b - a)
        n = np.cross(b - a, c - b)
        n /= np.linalg.norm(n)
        m = np.cross(n, u)
        x[i] = a + d * math.cos(t) * u + d * math.sin(t) * math.cos(p) * m + d * math.sin(t) * math.sin(p) * n
    return x


class Model:
    def __init__(self, name, cell, group):
        self.name, self.cell, self.group = name, cell, group
        self.atoms = []  # (label, type, kind, P[16], beta or None)
        self.tls = []

    def atom(self, label, typ, kind, p, beta=None):
        p = list(p) + [0.0] * (16 - len(p))
        self.atoms.append((label, typ, kind, p, beta))

    def expand(self):
        """Fractional positions and u_star (or u_iso) of every atom."""
        cs = crystal.symmetry(unit_cell=self.cell, space_group_symbol=self.group)
        uc = cs.unit_cell()
        out = []
        i = 0
        tls_block = 0
        while i < len(self.atoms):
            label, typ, kind, p, beta = self.atoms[i]
            digits = "".join(ch for ch in label if ch.isdigit())
            if not digits:
                out.append((label, typ, p[0:3], p[3], p[4], beta and [v / (2 * math.pi ** 2) for v in beta]))
                i += 1
                continue
            # A group from its first atom up to the next first atom or free atom.
            j = i + 1
            while j < len(self.atoms) and any(ch.isdigit() for ch in self.atoms[j][0]) and \
                    int("".join(ch for ch in self.atoms[j][0] if ch.isdigit())) != 1:
                j += 1
            members = self.atoms[i:j]
            option = int(round(p[5]))
            theta, phi, chi = p[6], p[7], p[14]
            origin = np.array(p[11:14])
            R = rz(phi) @ ry(theta) @ rz(chi)
            if abs(option) == 4:
                qs = [m[3][8:11] for m in members]
                conn = [[int(round(v)) for v in m[3][5:8]] for m in members]
                conn[0] = [0, 0, 0]
                r = zmatrix(qs, conn)
            else:
                r = [internal(m[2], m[3][8:11]) for m in members]
            X = [R @ v for v in r]
            ucart = [None] * len(members)
            if abs(option) == 5:
                mass = [MASS[m[1]] for m in members]
                cm = sum(w * x for w, x in zip(mass, X)) / sum(mass)
                t = self.tls[tls_block]
                tls_block += 1
                T = [t[0], t[1], t[2], t[3], t[4], t[5]]
                L = [v * (180 / math.pi) ** 2 for v in t[6:12]]
                s = t[12:21]
                S22 = -(s[0] + s[2])
                S = [s[0], s[3], s[4], s[6], S22, s[5], s[7], s[8], s[2]]
                S = [v * 180 / math.pi for v in S]
                o = tls_tools.tlso(t=T, l=L, s=S, origin=tuple(cm))
                sites = flex.vec3_double([tuple(x) for x in X])
                u = tls_tools.uaniso_from_tls_one_group(o, sites, False)
                ucart = [tuple(v) for v in u]
            for m, x, uct in zip(members, X, ucart):
                frac = np.array(uc.fractionalize(tuple(x))) + origin
                ustar = adptbx.u_cart_as_u_star(uc, uct) if uct is not None else None
                out.append((m[0], m[1], list(frac), m[3][3], m[3][4], ustar))
            i = j
        return cs, out

    def intensities(self):
        cs, atoms = self.expand()
        scatterers = flex.xray_scatterer()
        for label, typ, frac, biso, occ, ustar in atoms:
            sc = xray.scatterer(label=label, site=tuple(frac), u=adptbx.b_as_u(biso), occupancy=occ,
                                scattering_type=typ)
            if ustar is not None:
                sc = xray.scatterer(label=label, site=tuple(frac), u=tuple(ustar), occupancy=occ,
                                    scattering_type=typ)
                if biso != 0.0:
                    raise ValueError("TLS and free anisotropic atoms of the models have B = 0")
            scatterers.append(sc)
        xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
        xs.scattering_type_registry(custom_dict={k: xray_scattering.gaussian(v) for k, v in B.items()})
        ms = miller.set(cs, flex.miller_index(HKL), anomalous_flag=False)
        f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
        uc = cs.unit_cell()
        return [(h, 1.0 / (4.0 * uc.d(h) ** 2), abs(v) ** 2) for h, v in zip(HKL, f.data())]


def models():
    cell = (7.1, 8.3, 9.2, 90.0, 90.0, 90.0)
    m = Model("spherical", cell, "P 21 21 21")
    m.atom("A1", "C", 0, [0, 0, 0, 0.8, 1.0, 1.0, 0.7, 0.4, 0.0, 0.0, 0.0, 0.21, 0.33, 0.12, 0.25])
    m.atom("A2", "O", 0, [0, 0, 0, 1.1, 1.0, 0.0, 0.0, 0.0, 1.43, 1.2, 0.3])
    m.atom("A3", "N", 0, [0, 0, 0, 0.9, 0.8, 0.0, 0.0, 0.0, 1.32, 1.9, 2.2])
    m.atom("A4", "C", 0, [0, 0, 0, 1.3, 1.0, 0.0, 0.0, 0.0, 2.1, 0.8, -1.7])
    m.atom("Ow", "O", 0, [0.61, 0.12, 0.44, 0.0, 0.5], beta=[0.004, 0.003, 0.002, 0.0005, -0.0004, 0.0003])
    yield m
    m = Model("cartesian_tls", cell, "P 21 21 21")
    m.atom("T1", "S", 1, [0, 0, 0, 0.0, 1.0, 5.01, 0.3, 1.1, 0.0, 0.0, 0.0, 0.4, 0.15, 0.7, 0.5])
    m.atom("T2", "O", 1, [0, 0, 0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.2, 0.5, 0.6])
    m.atom("T3", "O", 1, [0, 0, 0, 0.0, 1.0, 0.0, 0.0, 0.0, -0.9, 1.1, -0.4])
    m.atom("T4", "O", 1, [0, 0, 0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.3, -1.3, 0.7])
    m.tls.append([0.02, 0.025, 0.018, 0.003, -0.002, 0.001, 0.004, 0.006, 0.003, 0.001, -0.0005, 0.0008,
                  0.002, 0.0, -0.001, 0.0015, -0.001, 0.0005, 0.001, -0.0007, 0.0012])
    yield m
    m = Model("cylindrical", cell, "P 21 21 21")
    m.atom("Y1", "C", 2, [0, 0, 0, 1.0, 1.0, 1.0, 1.2, -0.6, 0.0, 0.0, 0.0, 0.55, 0.71, 0.38, -0.3])
    m.atom("Y2", "N", 2, [0, 0, 0, 1.2, 1.0, 0.0, 0.0, 0.0, 1.1, 0.7, 0.9])
    m.atom("Y3", "O", 2, [0, 0, 0, 0.7, 1.0, 0.0, 0.0, 0.0, 1.4, 2.6, -0.5])
    yield m
    m = Model("zmatrix", cell, "P 21 21 21")
    # Columns 6-8 of the members hold the reference atoms N1, N2, N3.
    m.atom("M1", "C", 3, [0, 0, 0, 1.0, 1.0, 4.0, 0.5, 0.9, 0.0, 0.0, 0.0, 0.3, 0.6, 0.2, 0.4])
    m.atom("M2", "C", 3, [0, 0, 0, 1.1, 1.0, 1, 0, 0, 1.54, 0.0, 0.0])
    m.atom("M3", "O", 3, [0, 0, 0, 1.2, 1.0, 2, 1, 0, 1.43, 1.91, 0.0])
    m.atom("M4", "N", 3, [0, 0, 0, 0.9, 1.0, 3, 2, 1, 1.35, 1.95, -1.05])
    m.atom("M5", "C", 3, [0, 0, 0, 1.4, 1.0, 2, 3, 1, 1.50, 2.05, 2.3])
    yield m


def main():
    lines = []
    for m in models():
        lines.append("model " + m.name)
        lines.append("cell " + " ".join("%.6f" % v for v in m.cell))
        lines.append("group " + m.group)
        for k, v in B.items():
            lines.append("species %s %.6f" % (k, v))
        for label, typ, kind, p, beta in m.atoms:
            lines.append("atom %s %s %d " % (label, typ, kind) + " ".join("%.9g" % v for v in p))
            if beta:
                lines.append("beta " + " ".join("%.9g" % v for v in beta))
        for t in m.tls:
            lines.append("tls " + " ".join("%.9g" % v for v in t))
        for h, s2, i in m.intensities():
            lines.append("refl %d %d %d %.9g %.9g" % (h + (s2, i)))
        lines.append("end")
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
