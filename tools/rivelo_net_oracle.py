#!/usr/bin/python3
"""Reciprocal net of one crystal from cctbx, for the tests of the viewer rivelo.

Usage: rivelo_net_oracle.py a b c alpha beta gamma "space group" d_min
Prints one line per reciprocal-lattice point h0l with d >= d_min (the origin left out):
  h l x y absent
x and y are the point's coordinates in 1/angstrom in the net's own frame: x along a*,
y perpendicular to it in the plane of a* and c*. absent is 1 when the space group
extinguishes the reflection.
"""
import math
import sys

from cctbx import sgtbx, uctbx


def main():
    a, b, c, al, be, ga = (float(x) for x in sys.argv[1:7])
    group = sgtbx.space_group_info(sys.argv[7]).group()
    d_min = float(sys.argv[8])
    cell = uctbx.unit_cell((a, b, c, al, be, ga))
    ra, rb, rc, ral, rbe, rga = cell.reciprocal_parameters()
    cos_b, sin_b = math.cos(math.radians(rbe)), math.sin(math.radians(rbe))
    n = int(1.0 / (d_min * min(ra, rc))) + 2
    for h in range(-n, n + 1):
        for l in range(-n, n + 1):
            if h == 0 and l == 0:
                continue
            if cell.d((h, 0, l)) < d_min:
                continue
            x = h * ra + l * rc * cos_b
            y = l * rc * sin_b
            print(h, l, "%.6f %.6f" % (x, y), 1 if group.is_sys_absent((h, 0, l)) else 0)


if __name__ == "__main__":
    main()
