#!/usr/bin/python3
"""Pins the convex hulls of the viewer's polyhedron test sets from qhull's qconvex.

Writes programs/vantorel/tests/data/hull_qconvex.txt: one row per point set,
  name|triangles|area|volume|x y z x y z ...
with the triangle count of the triangulated hull (qconvex Qt), its total area (A^2) and
volume (A^3). Run once; the result is committed.
"""
import os
import subprocess

import numpy as np


def qconvex(points):
    text = "3\n%d\n" % len(points) + "".join("%r %r %r\n" % tuple(p) for p in points)
    facets = subprocess.run(["qconvex", "Qt", "i"], input=text, capture_output=True, text=True, check=True)
    sizes = subprocess.run(["qconvex", "Qt", "FS"], input=text, capture_output=True, text=True, check=True)
    count = int(facets.stdout.split()[0])
    words = sizes.stdout.split()
    # FS: a line "0", then "2 area volume".
    return count, float(words[2]), float(words[3])


def sets():
    s = 1.98
    yield "tetrahedron", [(1.1, 1.1, 1.1), (-1.1, -1.1, 1.1), (-1.1, 1.1, -1.1), (1.1, -1.1, -1.1)]
    yield "octahedron", [(s, 0, 0), (-s, 0, 0), (0, s, 0), (0, -s, 0), (0, 0, s), (0, 0, -s)]
    # Jahn-Teller stretched and off-centred, as around Cu2+ or a ferroelectric Ti.
    yield "distorted_octahedron", [(1.93, 0.05, 0.0), (-2.01, 0.0, 0.08), (0.1, 1.97, 0.0),
                                   (0.0, -1.95, -0.06), (0.0, 0.12, 2.38), (-0.07, 0.0, -2.21)]
    # A square pyramid: four corners in one plane.
    yield "square_pyramid", [(1.5, 1.5, 0.0), (-1.5, 1.5, 0.0), (-1.5, -1.5, 0.0), (1.5, -1.5, 0.0), (0.0, 0.0, 2.1)]
    yield "cube", [(x, y, z) for x in (-1.0, 1.0) for y in (-1.0, 1.0) for z in (-1.0, 1.0)]
    rng = np.random.default_rng(151)
    cloud = np.round(rng.uniform(-3.0, 3.0, size=(40, 3)), 4)
    yield "random_cloud", [tuple(float(x) for x in p) for p in cloud]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "programs", "vantorel", "tests", "data", "hull_qconvex.txt")
    with open(out, "w") as f:
        f.write("# Convex hulls from qhull's qconvex (tools/vantorel/hull_qconvex.py):\n")
        f.write("# name|triangles|area|volume|points x y z ...\n")
        for name, points in sets():
            n, area, volume = qconvex(points)
            coords = " ".join("%r" % float(c) for p in points for c in p)
            f.write("%s|%d|%.10g|%.10g|%s\n" % (name, n, area, volume, coords))


if __name__ == "__main__":
    main()
