#!/usr/bin/python3
"""Decomposition of the magnetic representation of the Pnma 4c site at k = 0.

The operators come from cctbx (one per coset of the lattice translations); the permutation
character of each counts the atoms of the orbit of (0.2, 1/4, 0.4) that it leaves in place
modulo a lattice translation, the axial-vector character is det(R) tr(R), and the magnetic
representation is decomposed with the character table of mmm, written here as the eight
sign patterns (s_2x, s_2y, s_2z) x (s_-1) of the one-dimensional irreps. Printed as C++ table
rows for tessivar's end-to-end test: the characters of 2x, 2y, 2z and -1, then the
multiplicity. Run with Debian's python3, python3-cctbx and python3-numpy.
"""
import itertools

import numpy as np
from cctbx import sgtbx

X = np.array([0.2, 0.25, 0.4])


def main():
    sg = sgtbx.space_group_info("P n m a").group()
    ops = [(np.array(op.r().as_double()).reshape(3, 3), np.array(op.t().as_double())) for op in sg.all_ops()]
    orbit = []
    for r, t in ops:
        y = (r @ X + t) % 1.0
        if not any(np.allclose((y - o + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for o in orbit):
            orbit.append(y)
    assert len(orbit) == 4
    chi = {}
    for r, t in ops:
        fixed = sum(1 for o in orbit
                    if np.allclose((r @ o + t - o + 0.5) % 1.0 - 0.5, 0, atol=1e-6))
        det = round(np.linalg.det(r))
        chi[tuple(int(round(v)) for v in r.flatten())] = fixed * det * np.trace(r)
    diag = {"2x": (1, -1, -1), "2y": (-1, 1, -1), "2z": (-1, -1, 1)}

    def character(signs, rot):
        s2x, s2y, s2z, si = signs
        d = np.diag(np.array(rot).reshape(3, 3))
        proper = d * (1 if round(np.prod(d)) == 1 else -1)
        val = si if round(np.prod(d)) == -1 else 1
        for name, s in zip(("2x", "2y", "2z"), (s2x, s2y, s2z)):
            if tuple(proper) == diag[name]:
                val *= s
        return val

    rows = []
    for s2x, s2y in itertools.product((1, -1), repeat=2):
        s2z = s2x * s2y
        for si in (1, -1):
            signs = (s2x, s2y, s2z, si)
            n = sum(chi[rot] * character(signs, rot) for rot in chi) / len(chi)
            assert abs(n - round(n)) < 1e-9
            rows.append((signs, int(round(n))))
    assert sum(n for _, n in rows) == 12
    for signs, n in rows:
        print("      {{%d, %d, %d, %d}, %d}," % (*signs, n))


if __name__ == "__main__":
    main()
