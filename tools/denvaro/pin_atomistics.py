#!/usr/bin/python3
"""Reference answers of the atomistic screens of the calculator denvaro, from cctbx and numpy.

Writes programs/denvaro/tests/data/atomistics_reference.txt, read by the program's tests:
  MULT  <group>|x y z|multiplicity|occupancy (multiplicity / general multiplicity)
  DIPOLE <file>|C+ (3)|C- (3)|distance|dipole (e.A)|Cartesian dipole (3)|polarisation (uC/cm^2)
The dipole follows the calculator's model: each atom is expanded to its orbit in the
conventional cell (cctbx), an image with zero coordinates is shared with its copies on the
opposite faces, the centres of the positive and the negative points are averaged and their
difference times the total positive charge of the cell is the dipole.
Run: /usr/bin/python3 tools/denvaro/pin_atomistics.py > programs/denvaro/tests/data/atomistics_reference.txt
"""
import itertools
import numpy as np
from cctbx import crystal, sgtbx

MULT = [("P -1", (0, 0, 0)), ("P -1", (0.1, 0.2, 0.3)), ("F m -3 m", (0, 0, 0)), ("F m -3 m", (0.25, 0.25, 0.25)),
        ("P 21/c", (0.5, 0, 0.5)), ("P 21/c", (0.1, 0.2, 0.3)), ("I 41/a m d", (0, 0, 0)), ("P 6/m m m", (1/3, 2/3, 0.5))]

# The bundled structure: cell, group and (label, charge, position) as in examples/denvaro/batio3.qkd.
BATIO3 = ((3.9945, 3.9945, 4.0335, 90, 90, 90), "P 4 m m",
          [("Ba", 2, (0, 0, 0)), ("Ti", 4, (0.5, 0.5, 0.515)), ("O1", -2, (0.5, 0.5, 0.976)), ("O2", -2, (0.5, 0, 0.49))])


def orbit(group, x):
    """The distinct images of x in the conventional cell, reduced into [0, 1)."""
    pts = []
    for op in group.all_ops():
        y = np.mod(np.array(op * x, dtype=float), 1.0)
        y[np.abs(y - 1.0) < 1e-6] = 0.0
        if not any(np.all(np.abs((y - p + 0.5) % 1.0 - 0.5) < 1e-3) for p in pts):
            pts.append(y)
    return pts


def dipole(cell, symbol, atoms):
    sym = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    group = sym.space_group()
    uc = sym.unit_cell()
    orth = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    pos, neg, total_pos = [], [], 0.0
    for _label, q, x in atoms:
        m = sgtbx.site_symmetry(uc, group, x).multiplicity()
        pts = orbit(group, x)
        assert len(pts) == m, (x, len(pts), m)
        if q > 0.01:
            total_pos += m * q
        for p in pts:
            zero = [abs(c) < 1e-5 for c in p]
            qeff = q / 2 ** sum(zero)
            free = [i for i in range(3) if zero[i]]
            for r in range(len(free) + 1):
                for shift in itertools.combinations(free, r):
                    y = p.copy()
                    for i in shift:
                        y[i] += 1.0
                    (pos if qeff > 1e-5 else neg).append(y)
    cp, cn = np.mean(pos, axis=0), np.mean(neg, axis=0)
    d = orth @ (total_pos * (cp - cn))
    d[np.abs(d) <= 1e-4] = 0.0
    dist = np.linalg.norm(orth @ (cp - cn))
    p = np.linalg.norm(d)
    return cp, cn, dist, p, d, 1602.1765 * p / uc.volume()


def f(v):
    return " ".join(f"{c:.6f}" for c in v)


CELLS = {"P -1": (7, 8, 9, 80, 100, 110), "F m -3 m": (8, 8, 8, 90, 90, 90), "P 21/c": (7, 8, 9, 90, 100, 90),
         "I 41/a m d": (6, 6, 9, 90, 90, 90), "P 6/m m m": (7, 7, 9, 90, 90, 120)}
for symbol, x in MULT:
    sym = crystal.symmetry(unit_cell=CELLS[symbol], space_group_symbol=symbol)
    m = sgtbx.site_symmetry(sym.unit_cell(), sym.space_group(), x).multiplicity()
    assert m == len(orbit(sym.space_group(), x))
    print(f"MULT {symbol}|{f(x)}|{m}|{m / sym.space_group().order_z():.6f}")

cp, cn, dist, p, d, pol = dipole(*BATIO3)
print(f"DIPOLE batio3.qkd|{f(cp)}|{f(cn)}|{dist:.6f}|{p:.6f}|{f(d)}|{pol:.6f}")
