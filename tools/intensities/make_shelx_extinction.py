#!/usr/bin/python3
"""Writes the reference values of the SHELX-type isotropic extinction test.

Usage: /usr/bin/python3 make_shelx_extinction.py OUTPUT_FILE

Debian's python3-cctbx computes, for a few cells, wavelengths, extinction
parameters x and reflections, the factor that multiplies Fc^2 and its gradient
with respect to x: xray.shelx_extinction_correction(cell, wavelength, x)
.compute(h, fc_sq, True). The gradient is Fc^2 dy/dx. Each line holds
"lambda x h k l s2 fc_sq y gradient" with s2 = (sin(theta)/lambda)^2 = d*^2/4
of the reflection in its cell.
"""
import sys

from cctbx import uctbx, xray

CASES = [
    ((5.0, 6.0, 7.0, 90.0, 100.0, 90.0), 0.71073, 0.05, [((1, 2, 3), 100.0), ((4, 0, 2), 2500.0), ((0, 1, 0), 40.0)]),
    ((10.2, 10.2, 10.2, 90.0, 90.0, 90.0), 1.5406, 0.8, [((1, 1, 1), 900.0), ((3, 3, 3), 50.0), ((6, 2, 0), 4000.0)]),
    ((4.9, 4.9, 5.4, 90.0, 90.0, 120.0), 1.2, 2.5, [((1, 0, 0), 300.0), ((2, 1, 3), 1200.0), ((3, 0, 1), 10.0)]),
    ((7.3, 8.1, 9.4, 85.0, 97.0, 101.0), 0.5, 0.01, [((5, -3, 2), 8000.0), ((-2, 7, 1), 150.0)]),
]


def main():
    out = open(sys.argv[1], "w")
    out.write("# lambda x h k l s2 fc_sq y gradient (cctbx shelx_extinction_correction)\n")
    for cell, lam, x, refl in CASES:
        uc = uctbx.unit_cell(cell)
        ext = xray.shelx_extinction_correction(uc, lam, x)
        ext.grad = True
        for h, fc_sq in refl:
            y, g = ext.compute(h, fc_sq, True)
            s2 = uc.d_star_sq(h) / 4.0
            out.write("%.6f %.6f %d %d %d %.10e %.6f %.10e %.10e\n" % (lam, x, h[0], h[1], h[2], s2, fc_sq, y, g))


main()
