#!/usr/bin/python3
"""Independent reference values for the structure viewer's tests, pinned once.

- orbits.txt: the distinct positions in the cell of a few points under a table of space
  groups, from spglib's symmetry data base (hall numbers) and checked against gemmi's
  operators of the same setting;
- bonds.txt: per site of the cell, the number of neighbours of another species within a
  distance window and their distances, from gemmi's neighbour search;
- quaternions.txt: products, axis-angle rotations and matrices from
  scipy.spatial.transform.Rotation, and the orientation after a trackball drag.

Run with Debian's python3 (python3-spglib, python3-gemmi, python3-scipy):
    /usr/bin/python3 tools/vantorel/make_viewer_references.py programs/vantorel/tests/data
"""
import math
import sys

import gemmi
import numpy as np
import spglib
from scipy.spatial.transform import Rotation

# symbol as the viewer's files give it, spglib hall number, gemmi setting, points
GROUPS = [
    ("P 1", 1, "P 1", [(0.1, 0.2, 0.3), (0.0, 0.0, 0.0)]),
    ("P -1", 2, "P -1", [(0.1, 0.2, 0.3), (0.0, 0.5, 0.5)]),
    ("P 21/c", 81, "P 1 21/c 1", [(0.1, 0.2, 0.3), (0.0, 0.0, 0.0)]),
    ("C 2/c", 90, "C 1 2/c 1", [(0.1, 0.2, 0.3), (0.0, 0.25, 0.25)]),
    ("P n m a", 292, "P n m a", [(0.1, 0.2, 0.3), (0.1, 0.25, 0.3)]),
    ("I 4/m m m", 424, "I 4/m m m", [(0.1, 0.2, 0.3), (0.0, 0.0, 0.25)]),
    ("F m -3 m", 523, "F m -3 m", [(0.1, 0.2, 0.3), (0.25, 0.25, 0.25), (0.0, 0.0, 0.0)]),
    ("F d -3 m", 526, "F d -3 m:2", [(0.125, 0.125, 0.125), (0.5, 0.5, 0.5), (0.2625, 0.2625, 0.2625)]),
    ("P 63/m m c", 488, "P 63/m m c", [(0.1, 0.2, 0.3), (1.0 / 3, 2.0 / 3, 0.25)]),
    ("I a -3 d", 530, "I a -3 d", [(0.1, 0.2, 0.3), (0.125, 0.0, 0.25)]),
]


def orbit(rotations, translations, p):
    found = []
    for r, t in zip(rotations, translations):
        q = (np.dot(r, p) + t) % 1.0
        q[np.abs(q - 1.0) < 1e-9] = 0.0
        if not any(np.abs(((q - f) + 0.5) % 1.0 - 0.5).sum() < 2e-4 for f in found):
            found.append(q)
    return found


def write_orbits(out):
    out.write("# symbol | x y z | multiplicity | positions (x y z ...), from spglib, checked with gemmi\n")
    for symbol, hall, gemmi_name, points in GROUPS:
        sym = spglib.get_symmetry_from_database(hall)
        ops = gemmi.find_spacegroup_by_name(gemmi_name).operations()
        g_rot = [np.array(o.rot) / 24.0 for o in ops]
        g_tra = [np.array(o.tran) / 24.0 for o in ops]
        for p in points:
            a = orbit(sym["rotations"], sym["translations"], np.array(p))
            b = orbit(g_rot, g_tra, np.array(p))
            assert len(a) == len(b), (symbol, p, len(a), len(b))
            coords = " ".join("%.6f %.6f %.6f" % tuple(q) for q in a)
            out.write("%s | %.6f %.6f %.6f | %d | %s\n" % (symbol, p[0], p[1], p[2], len(a), coords))


def write_bonds(out):
    out.write("# structure | centre species | partner species | dmin dmax | site x y z | count | distances\n")
    cases = [
        ("spinel", gemmi.UnitCell(8.083156, 8.083156, 8.083156, 90, 90, 90), "F d -3 m:2",
         [("Mg", "Mg", (0.125, 0.125, 0.125)), ("Al", "Al", (0.5, 0.5, 0.5)), ("O", "O", (0.26248, 0.26248, 0.26248))],
         [("Al", "O", 0.0, 2.2), ("Mg", "O", 0.0, 2.2), ("O", "Al", 1.5, 2.0)]),
        ("monoclinic", gemmi.UnitCell(5.1, 6.3, 7.2, 90, 103.5, 90), "P 1 21/c 1",
         [("Fe", "Fe", (0.11, 0.23, 0.37)), ("O", "O", (0.31, 0.07, 0.21)), ("O2", "O", (0.71, 0.41, 0.09))],
         [("Fe", "O", 1.0, 3.2)]),
    ]
    for name, cell, group, atoms, windows in cases:
        st = gemmi.Structure()
        st.cell = cell
        st.spacegroup_hm = group
        model = gemmi.Model("1")
        chain = gemmi.Chain("A")
        for label, element, xyz in atoms:
            res = gemmi.Residue()
            res.name = "RES"
            a = gemmi.Atom()
            a.name = label
            a.element = gemmi.Element(element)
            a.pos = cell.orthogonalize(gemmi.Fractional(*xyz))
            res.add_atom(a)
            chain.add_residue(res)
        model.add_chain(chain)
        st.add_model(model)
        st.setup_cell_images()
        ns = gemmi.NeighborSearch(st[0], st.cell, 5).populate()
        sg = gemmi.find_spacegroup_by_name(group)
        for centre, partner, dmin, dmax in windows:
            for label, element, xyz in atoms:
                if element != centre:
                    continue
                for q in orbit([np.array(o.rot) / 24.0 for o in sg.operations()],
                               [np.array(o.tran) / 24.0 for o in sg.operations()], np.array(xyz)):
                    pos = cell.orthogonalize(gemmi.Fractional(*q))
                    dist, seen = [], set()
                    for mark in ns.find_atoms(pos, "\0", radius=dmax + 0.01):
                        cra = mark.to_cra(st[0])
                        if cra.atom.element.name != partner:
                            continue
                        # The search holds every symmetry image of an atom: an atom on a
                        # special position is there several times at one place.
                        image = cell.find_nearest_image(pos, mark.pos(), gemmi.Asu.Any)
                        f = cell.fractionalize(mark.pos())
                        key = tuple(round(c % 1.0, 4) % 1.0 for c in (f.x, f.y, f.z)) + (image.pbc_shift,)
                        if key in seen:
                            continue
                        seen.add(key)
                        d = image.dist()
                        if dmin <= d <= dmax and d > 0.01:
                            dist.append(d)
                    dist.sort()
                    out.write("%s | %s | %s | %.3f %.3f | %.6f %.6f %.6f | %d | %s\n" % (
                        name, centre, partner, dmin, dmax, q[0], q[1], q[2], len(dist),
                        " ".join("%.5f" % d for d in dist)))


def q_wxyz(r):
    x, y, z, w = r.as_quat()
    return (w, x, y, z)


def trackball_point(x, y, w, h):
    u = -1.0 if x < 0 else 1.0 if x > w else (2.0 * x - w) / w
    v = 1.0 if y < 0 else -1.0 if y > h else (h - 2.0 * y) / h
    r = math.hypot(u, v)
    if r > 1.0:
        return np.array([u / r, v / r, 0.0])
    return np.array([u, v, math.sqrt(1.0 - r * r)])


def write_quaternions(out):
    rng = np.random.default_rng(150)
    out.write("# product | a (w x y z) | b | a*b\n")
    for _ in range(6):
        a, b = Rotation.random(random_state=rng), Rotation.random(random_state=rng)
        out.write("product | %s | %s | %s\n" % tuple(" ".join("%.7f" % c for c in q_wxyz(r)) for r in (a, b, a * b)))
    out.write("# angle_axis | angle (degrees) | axis | quaternion | matrix (rows)\n")
    for angle, axis in [(30.0, (0, 0, 1)), (120.0, (1, 1, 1)), (-75.0, (0.3, -0.4, 2.0)), (179.0, (1, 0, 0)),
                        (10.0, (0, 2, 0))]:
        n = np.array(axis, float) / np.linalg.norm(axis)
        r = Rotation.from_rotvec(math.radians(angle) * n)
        out.write("angle_axis | %.4f | %s | %s | %s\n" % (
            angle, " ".join("%.6f" % c for c in axis), " ".join("%.7f" % c for c in q_wxyz(r)),
            " ".join("%.7f" % c for c in r.as_matrix().ravel())))
    # A drag over the viewer's 640 x 560 field: each move turns the view by the trackball increment,
    # composed on the left. Rotation of the increment: axis p1 x p2, angle 112.5 |p1 - p2| degrees.
    w, h = 640, 560
    path = [(320, 280), (340, 285), (370, 290), (410, 300), (460, 310), (500, 325), (540, 330)]
    total = Rotation.identity()
    for (x1, y1), (x2, y2) in zip(path, path[1:]):
        p1, p2 = trackball_point(x1, y1, w, h), trackball_point(x2, y2, w, h)
        axis = np.cross(p1, p2)
        angle = 112.5 * np.linalg.norm(p1 - p2)
        total = Rotation.from_rotvec(math.radians(angle) * axis / np.linalg.norm(axis)) * total
    out.write("# drag | field w h | pixels x y ... | final quaternion\n")
    out.write("drag | %d %d | %s | %s\n" % (w, h, " ".join("%d %d" % p for p in path),
                                            " ".join("%.7f" % c for c in q_wxyz(total))))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    with open(folder + "/orbits.txt", "w") as out:
        write_orbits(out)
    with open(folder + "/bonds.txt", "w") as out:
        write_bonds(out)
    with open(folder + "/quaternions.txt", "w") as out:
        write_quaternions(out)


if __name__ == "__main__":
    main()
