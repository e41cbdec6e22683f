#!/usr/bin/python3
"""Reference answers of the geometry screens of the calculator denvaro, from numpy.

Writes programs/denvaro/tests/data/geometry_reference.txt, read by the program's tests:
  ANGLE <kind>|a b c alpha beta gamma|first|second|angle     kind: direct, recip or mixed ([hkl]* and [uvw])
  UNIT  <kind>|a b c alpha beta gamma|direction|unit vector (typed components)|unit vector (other space)
  ZONE  h1 k1 l1|h2 k2 l2|u v w
  BASIS <transformation>|a b c alpha beta gamma|new a b c alpha beta gamma   (new metric M G M^T)
  EULER chi phi theta|u|v|w|angles of the direct [1 2 3] of the triclinic cell with u, v, w (frame A)
  EXAMPLE a b c alpha beta gamma|first plane|second plane|angle|zone axis   (the bundled example)
The metric tensors G (direct) and G* = inverse of G carry everything: the length of a direct
vector u is sqrt(u.G.u), of a reciprocal one sqrt(h.G*.h); a direct u has reciprocal
components G u, a reciprocal h direct components G* h.
Run: /usr/bin/python3 tools/denvaro/pin_geometry.py > programs/denvaro/tests/data/geometry_reference.txt
"""
import numpy as np

CELLS = [(5.1, 6.3, 7.7, 81.0, 97.0, 106.0),   # triclinic
         (9.2, 5.4, 6.8, 90.0, 113.5, 90.0)]   # monoclinic
PAIRS = [((1, 0, 0), (0, 1, 0)), ((1, 2, -1), (2, -1, 3)), ((1, 1, 1), (-1, 0, 2)), ((0, 0, 1), (3, 1, 0))]
DIRECTIONS = [(1, 0, 0), (1, -2, 3), (0, 1, 1)]


def metric(cell):
    a, b, c = cell[:3]
    ca, cb, cg = (np.cos(np.radians(x)) for x in cell[3:])
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def angle(x, y, gx, gy, gxy):
    cos = (x @ gxy @ y) / np.sqrt(x @ gx @ x) / np.sqrt(y @ gy @ y)
    return np.degrees(np.arccos(np.clip(cos, -1, 1)))


def f(v):
    return " ".join(f"{c:.6f}" for c in v)


for cell in CELLS:
    g = metric(cell)
    gr = np.linalg.inv(g)
    for p, q in PAIRS:
        x, y = np.array(p, float), np.array(q, float)
        print(f"ANGLE direct|{f(cell)}|{f(x)}|{f(y)}|{angle(x, y, g, g, g):.6f}")
        print(f"ANGLE recip|{f(cell)}|{f(x)}|{f(y)}|{angle(x, y, gr, gr, gr):.6f}")
        print(f"ANGLE mixed|{f(cell)}|{f(x)}|{f(y)}|{angle(x, y, gr, g, np.eye(3)):.6f}")
    for d in DIRECTIONS:
        x = np.array(d, float)
        # direct: u / |u|, and G u over its reciprocal length
        ld, other = np.sqrt(x @ g @ x), g @ x
        print(f"UNIT direct|{f(cell)}|{f(x)}|{f(x / ld)}|{f(other / np.sqrt(other @ gr @ other))}")
        lr, other = np.sqrt(x @ gr @ x), gr @ x
        print(f"UNIT recip|{f(cell)}|{f(x)}|{f(x / lr)}|{f(other / np.sqrt(other @ g @ other))}")
for p, q in PAIRS + [((2, 0, 0), (0, 2, 0)), ((1, 0, 0), (2, 0, 0))]:
    print(f"ZONE {' '.join(map(str, p))}|{' '.join(map(str, q))}|{' '.join(str(int(v)) for v in np.cross(p, q))}")
BASES = {"2a+b,c,-b": [[2, 1, 0], [0, 0, 1], [0, -1, 0]], "a+b,a-b,c": [[1, 1, 0], [1, -1, 0], [0, 0, 1]],
         "-a,-c,-b": [[-1, 0, 0], [0, 0, -1], [0, -1, 0]], "a+c,b,2c": [[1, 0, 1], [0, 1, 0], [0, 0, 2]]}
for cell in CELLS:
    for text, rows in BASES.items():
        m = np.array(rows, float)
        g = m @ metric(cell) @ m.T
        lengths = np.sqrt(np.diag(g))
        angles = [np.degrees(np.arccos(g[j, k] / lengths[j] / lengths[k])) for j, k in ((1, 2), (0, 2), (0, 1))]
        print(f"BASIS {text}|{f(cell)}|{f(list(lengths) + angles)}")
def rz(t):
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def ry(t):
    c, s = np.cos(np.radians(t)), np.sin(np.radians(t))
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def frame_a(cell):
    """Crystal-to-Cartesian matrix with x along a, y in the ab plane."""
    a, b, c = cell[:3]
    al, be, ga = (np.radians(x) for x in cell[3:])
    cx = c * np.cos(be)
    cy = c * (np.cos(al) - np.cos(be) * np.cos(ga)) / np.sin(ga)
    return np.array([[a, b * np.cos(ga), cx], [0, b * np.sin(ga), cy], [0, 0, np.sqrt(c * c - cx * cx - cy * cy)]])


for chi, phi, theta in ((0, 0, 0), (0, 0, 90), (30, 45, 60), (-20, 110, 35)):
    r = rz(phi) @ ry(theta) @ rz(chi)
    hc = frame_a(CELLS[0]) @ np.array((1.0, 2.0, 3.0))
    n = hc / np.linalg.norm(hc)
    angs = [np.degrees(np.arccos(np.clip(r[:, k] @ n, -1, 1))) for k in range(3)]
    print(f"EULER {chi} {phi} {theta}|{f(r[:, 0])}|{f(r[:, 1])}|{f(r[:, 2])}|{f(angs)}")
# The planes of the bundled example examples/denvaro/batio3_geometry.script, in the monoclinic cell.
x, y = np.array((1, 1, 0), float), np.array((1, 0, -1), float)
gr = np.linalg.inv(metric(CELLS[1]))
print(f"EXAMPLE {f(CELLS[1])}|{f(x)}|{f(y)}|{angle(x, y, gr, gr, gr):.6f}|{' '.join(str(int(v)) for v in np.cross(x, y))}")
