#!/usr/bin/python3
"""Pins contour line lengths and filled areas of analytic grids, computed with contourpy,
into kit/pg/tests/fixtures/contours.txt. Each line: grid name, level, total line length,
area where z >= level. The grids are made the same way by the test program."""
import math
import os

import contourpy
import numpy as np


def grid(name):
    if name == "gauss":
        x = np.linspace(-3.0, 3.0, 61)
        y = np.linspace(-2.0, 2.0, 41)
        X, Y = np.meshgrid(x, y)
        return x, y, np.exp(-(X * X + Y * Y) / 1.5)
    if name == "saddle":
        x = np.linspace(-1.0, 1.0, 40)
        y = np.linspace(-1.0, 1.0, 40)
        X, Y = np.meshgrid(x, y)
        return x, y, X * Y
    if name == "plane":
        x = np.linspace(0.0, 4.0, 21)
        y = np.linspace(0.0, 2.0, 11)
        X, Y = np.meshgrid(x, y)
        return x, y, 0.5 * X + Y
    if name == "plateau":
        x = np.linspace(0.0, 1.0, 31)
        y = np.linspace(0.0, 1.0, 31)
        X, Y = np.meshgrid(x, y)
        return x, y, np.minimum(np.sin(math.pi * X) * np.sin(math.pi * Y), 0.5)
    raise ValueError(name)


LEVELS = {
    "gauss": [0.1, 0.3, 0.5, 0.9],
    "saddle": [-0.5, -0.1, 0.1, 0.3],
    "plane": [0.5, 1.5, 2.7],
    "plateau": [0.2, 0.4],
}


def ring_area(p):
    x, y = p[:, 0], p[:, 1]
    return 0.5 * float(np.sum(x * np.roll(y, -1) - np.roll(x, -1) * y))


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "..", "kit", "pg", "tests", "fixtures", "contours.txt")
    lines = ["# grid level line_length area_above (contourpy %s, serial)" % contourpy.__version__]
    for name, levels in LEVELS.items():
        x, y, z = grid(name)
        gen = contourpy.contour_generator(x, y, z, name="serial", line_type="Separate", fill_type="OuterOffset")
        for level in levels:
            length = sum(float(np.sum(np.hypot(*np.diff(l, axis=0).T))) for l in gen.lines(level))
            points, offsets = gen.filled(level, float(z.max()) + 1.0)
            area = 0.0
            for p, o in zip(points, offsets):
                for a, b in zip(o[:-1], o[1:]):
                    area += ring_area(p[a:b])
            lines.append("%s %.6g %.10g %.10g" % (name, level, length, abs(area)))
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
