#!/usr/bin/python3
"""Writes the bundled temperature scan of the plotting program's player:
examples/zorvek/scan/scan_01.xys .. scan_10.xys, ten X-ray patterns (2theta 10-60
degrees) of a cubic cell whose lattice parameter grows with temperature (100 to 550 K),
in the XYDATA layout that the plotting program reads and writes.

    /usr/bin/python3 tools/zorvek/make_scan.py examples/zorvek/scan
"""
import math
import os
import sys

WAVELENGTH = 1.54056
HKL = [(1, 1, 1), (2, 0, 0), (2, 2, 0), (3, 1, 1), (2, 2, 2), (4, 0, 0), (3, 3, 1)]


def pattern(temperature):
    a = 5.64 * (1.0 + 1.2e-5 * (temperature - 100.0))
    peaks = []
    for h, k, l in HKL:
        d = a / math.sqrt(h * h + k * k + l * l)
        s = WAVELENGTH / (2.0 * d)
        if s < 1.0:
            peaks.append((2.0 * math.degrees(math.asin(s)), 1000.0 / (1 + h * h + k * k + l * l) * 8))
    points = []
    for i in range(501):
        x = 10.0 + 0.1 * i
        y = 50.0 + sum(p * math.exp(-0.5 * ((x - c) / 0.12) ** 2) for c, p in peaks)
        points.append((x, y, math.sqrt(y)))
    return points


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for n in range(10):
        t = 100.0 + 50.0 * n
        name = "scan_%02d.xys" % (n + 1)
        with open(os.path.join(folder, name), "w") as f:
            f.write("XYDATA\n")
            f.write("TITLE Cubic cell at %.0f K\n" % t)
            f.write("COND: X-ray-2theta-\n")
            f.write("FILE: %s   Wavelengths: %9.5f%9.5f%9.5f\n" % (name, WAVELENGTH, WAVELENGTH, 0.0))
            f.write("TEMP%10.3f%10.3f\n" % (t, t))
            f.write("INTER   1.0000  1.0000  0 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn\n")
            f.write("! MONITOR & N POINTS %12.2f%8d\n" % (0.0, 501))
            f.write("! Scatt. Var., Profile Intensity, Standard Deviation \n")
            f.write("!     2theta            Y          Sigma \n")
            for x, y, s in pattern(t):
                f.write("%14.5f%14.5f%14.5f\n" % (x, y, s))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/zorvek/scan")
