#!/usr/bin/python3
"""Reference answers of the calculator's screens on lattice planes, by brute-force numpy searches.

Writes programs/denvaro/tests/data/faces_reference.txt, read by the program's tests:
  EDGES   a b c alpha beta gamma|h k l|n_max|u v w length;u v w length;...
          every direction [uvw] without a common factor in the face (h.u = 0) not longer than n_max
  ZONE    a b c alpha beta gamma|u v w|dmin|h k l;h k l;...|h k l|h k l|face angle
          every plane (hkl) without a common factor in the zone (h.u = 0) with d >= dmin, and the
          face angle (180 - angle of the normals) of two of them
  CROSS   a b c alpha beta gamma|h k l|u v w|ang1 ang2|dmin|h k l angle;...
          the planes of the search box h = 0..Nb, k = -Nb..Nb, l = -Nc..Nc (Nb = nint(b/dmin + 1),
          Nc = nint(c/dmin + 1)) whose cross product with (hkl) is parallel to [uvw] and whose
          angle 180 - angle of the normals lies in [ang1, ang2], in the order of that box
  TRAPEZ  a b c alpha beta gamma|h k l|obs1 obs2 obs3|n_max|tolerance|R|sets
          the lowest R-factor over every cycle d1 d2 d3 d4 of face directions whose consecutive
          angles match obs1..obs4 within the tolerance (obs4 = 360 - the others), (d1, d2)
          matching obs1 and (d3, d4) matching obs3 but neither obs1 nor obs2;
          R = sum |angle - obs| x 100 / 360, and the number of such sets of edge pairs at that R;
          then the angle of every pair of face directions:
          |u1 v1 w1 u2 v2 w2 angle;...
  PAIRS   a b c alpha beta gamma|h k l|angles|n_max|tolerance|count
          the number of unordered pairs of face directions whose angle x matches an edge angle E
          (|x - E| or |180 - x - E| below the tolerance)
The faces are quadrilaterals of lattice points whose interior angles, rounded to 0.1 degree,
are the observed angles.
Run: /usr/bin/python3 tools/denvaro/pin_faces.py > programs/denvaro/tests/data/faces_reference.txt
"""
import itertools
import math

import numpy as np

CELLS = {"triclinic": (5.1, 6.3, 7.7, 81.0, 97.0, 106.0), "monoclinic": (9.2, 5.4, 6.8, 90.0, 113.5, 90.0)}


def metric(cell):
    a, b, c = cell[:3]
    ca, cb, cg = (np.cos(np.radians(x)) for x in cell[3:])
    return np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])


def primitive(v):
    return math.gcd(*(abs(int(x)) for x in v)) == 1


def lattice_box(bounds):
    return itertools.product(*(range(-n, n + 1) for n in bounds))


def angle(x, y, g):
    cos = (x @ g @ y) / math.sqrt(x @ g @ x) / math.sqrt(y @ g @ y)
    return math.degrees(math.acos(max(-1.0, min(1.0, cos))))


def face_directions(cell, face, n_max):
    """Direct vectors u with h.u = 0, |u| <= n_max; |u_i| <= |u| |a_i*| bounds the box."""
    g = metric(cell)
    gr = np.linalg.inv(g)
    bounds = [int(n_max * math.sqrt(gr[i, i])) + 1 for i in range(3)]
    out = []
    for u in lattice_box(bounds):
        u = np.array(u)
        if not u.any() or u @ np.array(face) != 0 or not primitive(u):
            continue
        length = math.sqrt(u @ g @ u)
        if length <= n_max:
            out.append((tuple(int(x) for x in u), length))
    return out


def zone_planes(cell, axis, dmin):
    g = metric(cell)
    bounds = [int(math.sqrt(g[i, i]) / dmin) + 1 for i in range(3)]
    gr = np.linalg.inv(g)
    out = []
    for h in lattice_box(bounds):
        h = np.array(h)
        if not h.any() or h @ np.array(axis) != 0 or not primitive(h):
            continue
        if 1.0 / math.sqrt(h @ gr @ h) >= dmin:
            out.append(tuple(int(x) for x in h))
    return out


def crossing_planes(cell, plane, axis, ang1, ang2, dmin):
    g = metric(cell)
    gr = np.linalg.inv(g)
    nb, nc = (int(math.floor(x / dmin + 1.0 + 0.5)) for x in cell[1:3])
    p0, ax = np.array(plane), np.array(axis)
    out = []
    for h in range(0, nb + 1):
        for k in range(nb, -nb - 1, -1):
            for l in range(nc, -nc - 1, -1):
                p = np.array((h, k, l))
                if not p.any() or not primitive(p):
                    continue
                z = np.cross(p0, p)
                if not z.any() or np.cross(z, ax).any():
                    continue
                a = 180.0 - angle(p0.astype(float), p.astype(float), gr)
                if ang1 <= a <= ang2:
                    out.append(((h, k, l), a))
    return out


def interior_angles(cell, vertices):
    """The interior angles at vertices 2, 3, 4, 1 of a quadrilateral of lattice points."""
    g = metric(cell)
    pts = [np.array(v, float) for v in vertices]
    edges = [pts[(i + 1) % 4] - pts[i] for i in range(4)]
    return [180.0 - angle(edges[i], edges[(i + 1) % 4], g) for i in range(4)]


def best_trapezoids(cell, face, obs3, n_max, tol):
    """The lowest R over the closed sets of four edges, and how many sets reach it.

    A set is an unordered pair S of directions matching obs1 with an unordered pair P
    matching obs3 (and neither obs1 nor obs2) that closes into a cycle s1 s2 p1 p2 of
    consecutive angles obs1..obs4 in one of its four orientations."""
    g = metric(cell)
    obs = list(obs3) + [360.0 - sum(obs3)]
    dirs = [np.array(d, float) for d, _ in face_directions(cell, face, n_max)]
    n = len(dirs)
    ang = [[angle(dirs[i], dirs[j], g) for j in range(n)] for i in range(n)]
    match = lambda x, k: abs(x - obs[k]) < tol
    pairs = list(itertools.combinations(range(n), 2))
    first = [(a, b) for a, b in pairs if match(ang[a][b], 0)]
    third = [(a, b) for a, b in pairs if match(ang[a][b], 2) and not match(ang[a][b], 0) and not match(ang[a][b], 1)]
    found = []
    for (a, b), (c, d) in itertools.product(first, third):
        for d1, d2, d3, d4 in ((b, a, c, d), (a, b, d, c), (a, b, c, d), (b, a, d, c)):
            cyc = [ang[d1][d2], ang[d2][d3], ang[d3][d4], ang[d4][d1]]
            if all(match(cyc[k], k) for k in range(4)):
                found.append(sum(abs(cyc[k] - obs[k]) for k in range(4)) * 100.0 / 360.0)
                break
    best = min(found)
    return best, sum(1 for r in found if r < best + 0.0005)


def matching_pairs(cell, face, edge_angles, n_max, tol):
    g = metric(cell)
    dirs = [np.array(d, float) for d, _ in face_directions(cell, face, n_max)]
    count = 0
    for i, j in itertools.combinations(range(len(dirs)), 2):
        x = angle(dirs[i], dirs[j], g)
        if any(abs(x - e) < tol or abs(180.0 - x - e) < tol for e in edge_angles):
            count += 1
    return count


def f(v):
    return " ".join(f"{c:.6g}" for c in v)


def ints(v):
    return " ".join(str(x) for x in v)


for name, face, n_max in (("triclinic", (0, 0, 1), 14.0), ("triclinic", (1, 1, 0), 16.0),
                          ("monoclinic", (0, 1, 0), 20.0), ("monoclinic", (1, 0, 1), 15.0)):
    cell = CELLS[name]
    dirs = face_directions(cell, face, n_max)
    print(f"EDGES {f(cell)}|{ints(face)}|{n_max}|" + ";".join(f"{ints(d)} {l:.6f}" for d, l in dirs))

for name, axis, dmin, i, j in (("triclinic", (0, 0, 1), 1.5, (1, 0, 0), (1, 1, 0)),
                               ("monoclinic", (0, 1, 0), 1.8, (1, 0, 0), (0, 0, 1)),
                               ("monoclinic", (1, 0, -1), 1.6, (1, 0, 1), (0, 1, 0))):
    cell = CELLS[name]
    gr = np.linalg.inv(metric(cell))
    planes = zone_planes(cell, axis, dmin)
    face_angle = 180.0 - angle(np.array(i, float), np.array(j, float), gr)
    print(f"ZONE {f(cell)}|{ints(axis)}|{dmin}|" + ";".join(ints(p) for p in planes) +
          f"|{ints(i)}|{ints(j)}|{face_angle:.6f}")

for name, plane, axis, rng, dmin in (("monoclinic", (1, 0, 0), (0, 0, 1), (100.0, 180.0), 2.0),
                                     ("monoclinic", (0, 1, 0), (1, 0, 0), (0.0, 180.0), 1.5),
                                     ("triclinic", (1, 1, 0), (0, 0, 1), (30.0, 150.0), 1.8),
                                     ("triclinic", (1, 0, 0), (0, 1, -1), (90.0, 180.0), 1.2)):
    cell = CELLS[name]
    found = crossing_planes(cell, plane, axis, *rng, dmin)
    print(f"CROSS {f(cell)}|{ints(plane)}|{ints(axis)}|{f(rng)}|{dmin}|" +
          ";".join(f"{ints(h)} {a:.6f}" for h, a in found))

# Quadrilaterals of lattice points in the face; the observed angles are their interior angles.
# n_max is one angstrom above the longest edge direction; the first face is that of the
# bundled example examples/denvaro/batio3_geometry.script.
FACES = (("monoclinic", (0, 1, 0), [(0, 0, 0), (2, 0, 0), (1, 0, 1), (0, 0, 1)], 1.0),
         ("monoclinic", (0, 1, 0), [(0, 0, 0), (1, 0, 0), (1, 0, 2), (-1, 0, 1)], 1.5),
         ("triclinic", (0, 0, 1), [(0, 0, 0), (2, 0, 0), (1, 1, 0), (0, 1, 0)], 1.0),
         ("triclinic", (1, 1, 0), [(0, 0, 0), (1, -1, 0), (1, -1, 1), (-1, 1, 2)], 2.0),
         # the same faces walked from another vertex or the other way round
         ("monoclinic", (0, 1, 0), [(2, 0, 0), (1, 0, 1), (0, 0, 1), (0, 0, 0)], 1.0),
         ("monoclinic", (0, 1, 0), [(-1, 0, 1), (1, 0, 2), (1, 0, 0), (0, 0, 0)], 1.5),
         ("triclinic", (0, 0, 1), [(1, 1, 0), (0, 1, 0), (0, 0, 0), (2, 0, 0)], 1.0),
         ("triclinic", (1, 1, 0), [(-1, 1, 2), (1, -1, 1), (1, -1, 0), (0, 0, 0)], 2.0),
         # quadrilaterals without parallel sides
         ("monoclinic", (0, 1, 0), [(0, 0, 0), (2, 0, 0), (3, 0, 2), (0, 0, 1)], 1.0),
         ("monoclinic", (0, 1, 0), [(0, 0, 0), (2, 0, 0), (2, 0, 1), (-1, 0, 2)], 1.0),
         ("triclinic", (0, 0, 1), [(0, 0, 0), (3, 0, 0), (2, 2, 0), (0, 1, 0)], 1.0),
         ("triclinic", (0, 0, 1), [(0, 1, 0), (0, 0, 0), (2, 0, 0), (3, 2, 0)], 1.0))
for name, face, vertices, tol in FACES:
    cell = CELLS[name]
    g = metric(cell)
    edges = [np.array(vertices[(i + 1) % 4]) - np.array(vertices[i]) for i in range(4)]
    n_max = float(math.ceil(max(math.sqrt(e @ g @ e) / math.gcd(*map(int, e)) for e in edges)) + 1)
    obs = [round(a, 1) for a in interior_angles(cell, vertices)]
    r, sets = best_trapezoids(cell, face, obs[:3], n_max, tol)
    dirs = [d for d, _ in face_directions(cell, face, n_max)]
    table = ";".join(f"{ints(p)} {ints(q)} {angle(np.array(p, float), np.array(q, float), g):.6f}"
                     for p, q in itertools.combinations(dirs, 2))
    print(f"TRAPEZ {f(cell)}|{ints(face)}|{f(obs[:3])}|{n_max}|{tol}|{r:.6f}|{sets}|{table}")
    print(f"PAIRS {f(cell)}|{ints(face)}|{f(obs)}|{n_max}|{tol}|{matching_pairs(cell, face, obs, n_max, tol)}")
