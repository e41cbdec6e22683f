#!/usr/bin/python3
"""Pins scipy's linear griddata of scattered points of a smooth function into
kit/pg/tests/fixtures/gridding.txt: the points ("p x y z"), the grid ("g nx ny x1 x2 y1 y2")
and its values row by row ("v z", "nan" outside the hull)."""
import os

import numpy as np
from scipy.interpolate import griddata


def main():
    rng = np.random.default_rng(76)
    n = 80
    x = rng.uniform(0.0, 10.0, n)
    y = rng.uniform(-2.0, 3.0, n)
    z = np.sin(0.5 * x) * np.cos(y) + 0.1 * x
    nx, ny, x1, x2, y1, y2 = 21, 13, -0.5, 10.5, -2.5, 3.5
    gx, gy = np.meshgrid(np.linspace(x1, x2, nx), np.linspace(y1, y2, ny))
    g = griddata((x, y), z, (gx, gy), method="linear", rescale=True)
    out = os.path.join(os.path.dirname(__file__), "..", "..", "kit", "pg", "tests", "fixtures", "gridding.txt")
    with open(out, "w") as f:
        f.write("# scipy %s griddata linear, rescale\n" % __import__("scipy").__version__)
        for a, b, c in zip(x, y, z):
            f.write("p %.17g %.17g %.17g\n" % (a, b, c))
        f.write("g %d %d %g %g %g %g\n" % (nx, ny, x1, x2, y1, y2))
        for v in g.ravel():
            f.write("v %s\n" % ("nan" if np.isnan(v) else "%.12g" % v))


if __name__ == "__main__":
    main()
