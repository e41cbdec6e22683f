#!/usr/bin/python3
"""Reference values of the spline background: natural cubic splines (scipy's CubicSpline,
bc_type='natural') through sets of background points, evaluated at the points of a
pattern with equal steps. Writes refinement/setup/tests/data/spline_background.txt:

  case <n> <thmin> <step> <npts>
  p <x> <h>            (n lines: the background points)
  v <i> <value>        (the spline at point i, for every point from the first background point on)
"""
import os
import numpy as np
from scipy.interpolate import CubicSpline

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', '..', 'refinement', 'setup', 'tests', 'data', 'spline_background.txt')

CASES = [
    # (positions, heights, thmin, step, npts): the last position is the last point (no end point appended)
    ([10.0, 17.0, 25.0, 40.0, 52.0, 70.0], [120.0, 95.0, 80.0, 88.0, 60.0, 55.0], 10.0, 0.5, 121),
    ([5.0, 8.0, 12.0, 30.0, 31.5, 60.0, 90.0, 120.0], [1000.0, 850.0, 700.0, 400.0, 420.0, 300.0, 260.0, 250.0],
     5.0, 0.25, 461),
    ([2.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0], [3.0, -1.0, 4.0, 1.0, 5.0, 9.0, 2.0], 2.0, 0.1, 121),
]


def main():
    lines = []
    for pos, h, thmin, step, npts in CASES:
        x = np.array(pos, dtype=np.float64)
        y = np.array(h, dtype=np.float64)
        s = CubicSpline(x, y, bc_type='natural')
        lines.append(f'case {len(pos)} {thmin} {step} {npts}')
        for a, b in zip(pos, h):
            lines.append(f'p {a} {b}')
        for i in range(1, npts + 1):
            t = np.float32(thmin) + np.float32(i - 1) * np.float32(step)
            lines.append(f'v {i} {float(s(float(t))):.9g}')
    with open(OUT, 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
