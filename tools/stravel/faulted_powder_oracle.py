#!/usr/bin/python3
"""An independent powder pattern of fcc copper with deformation faults, and cctbx's Bragg
positions of unfaulted fcc copper, for the end-to-end tests of the stacking-fault program.

Writes
  programs/stravel/tests/data/fcc_alpha007.dat   the pattern, in the FREE layout of stravel
                                                 (title, start step end, 8 values a line)
  programs/stravel/tests/data/fcc_bragg_cctbx.inc the 2theta of the fcc reflections

Run from the repository root: /usr/bin/python3 tools/stravel/faulted_powder_oracle.py

The model is examples/stravel/fcc_faults_fit.svl seen by neutrons (a constant scattering
length, B = 0): close-packed layers of one atom (hexagonal a = 2.556191, c = 2.087122), each
next layer shifted by s1 = (2/3, 1/3, 1) with probability 1 - alpha or by s2 = (1/3, 2/3, 1)
with probability alpha, independently of the layers before. Per layer of an infinite crystal
the intensity along a rod (h, k) is

    I(l) = Re[(1 + psi) / (1 - psi)],   psi = d sum_s p_s exp(2 pi i (h sx + k sy + l sz)),

where d = 0.999 is the coherence that the program keeps from one layer to the next in its
infinite crystal (its stacking matrix stays regular; with d = 1 the rods h - k = 0 (mod 3)
would hold delta functions at integer l, which the script can place exactly as well). The
powder pattern is the sum over every rod of the (h, k) plane and l >= 0 (half of reciprocal
space: a peak at l = 0 is cut in half, its other half lying on the rod (-h, -k)) of I(l) dl
times the neutron Lorentz factor 2/(sin theta sin 2theta), each element spread in 2theta by
the area-normalised pseudo-Voigt of the Thompson-Cox-Hastings widths at its own angle (u v w x
Dg Dl of the example). Rods are integrated on a grid of l of steps 2e-5 (15 steps over the
width of the sharpest peaks), with only the intensity of 2theta within the range counted, as
the program counts it. The pattern is S * P(2theta) + 800 with S chosen for a top of 20000
counts; it is written without noise, its standard deviations being the square roots of the
counts.
"""
import math
import os

import numpy as np
from cctbx import crystal, miller

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "programs", "stravel", "tests", "data")

LAMBDA = 1.5406
A_HEX, C_HEX = 2.556191, 2.087122
ALPHA = 0.07
# The program's infinite crystal keeps every layer-to-layer term at 0.999 of its value
# (its stacking matrix stays regular): a coherence that falls off as 0.999^n over n layers.
# With DAMPING = 1 the peaks of the rods h - k = 0 (mod 3) are delta functions.
DAMPING = 0.999
U, V, W, X, DG, DL = 0.01, -0.005, 0.005, 0.5, 5000.0, 5000.0
START, STEP, END = 30.0, 0.02, 100.0
BACKGROUND = 800.0
DL_STEP = 2e-5


def tch(theta):
    """Total width (degrees 2theta) and mixing of the pseudo-Voigt at theta (radians)."""
    t, c = math.tan(theta), math.cos(theta)
    rad2deg = 180.0 / math.pi
    hg2 = U * t * t + V * t + W + 4 * math.log(2) * LAMBDA ** 2 * rad2deg ** 2 / math.pi / (DG * DG * c * c)
    hg = math.sqrt(hg2)
    hl = X * t + 2 * LAMBDA * rad2deg / math.pi / (DL * c)
    h = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3
         + 0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
    q = hl / h
    eta = max(1.36603 * q - 0.47719 * q * q + 0.11116 * q ** 3, 1e-6)
    return h, eta


def pseudo_voigt(d, h, eta):
    """Area-normalised pseudo-Voigt at offsets d (degrees)."""
    y = (d / h) ** 2
    return ((1 - eta) * 2 * math.sqrt(math.log(2) / math.pi) / h * np.exp(-4 * math.log(2) * y)
            + eta * 2 / (math.pi * h) / (1 + 4 * y))


def main():
    x = START + STEP * np.arange(int(round((END - START) / STEP)) + 1)
    th_lo, th_hi = math.radians(START / 2), math.radians(END / 2)
    q_max = 2 * math.sin(th_hi) / LAMBDA
    s_hh = 4.0 / (3.0 * A_HEX ** 2)
    s_ll = 1.0 / C_HEX ** 2
    # Point sources: (2theta in degrees, weight) of every element of every rod.
    tt_all, w_all = [], []
    hmax = int(q_max / math.sqrt(s_hh)) + 2
    for h in range(-hmax, hmax + 1):
        for k in range(-hmax, hmax + 1):
            q_hk2 = s_hh * (h * h + k * k + h * k)
            if q_hk2 > q_max ** 2:
                continue
            l_top = math.sqrt((q_max ** 2 - q_hk2) / s_ll)
            if (h - k) % 3 == 0 and DAMPING == 1.0:
                for n in range(0, int(l_top) + 1):
                    if h == 0 and k == 0 and n == 0:
                        continue
                    theta = math.asin(LAMBDA * math.sqrt(q_hk2 + s_ll * n * n) / 2)
                    if th_lo <= theta <= th_hi:
                        tt_all.append([2 * math.degrees(theta)])
                        w_all.append([(0.5 if n == 0 else 1.0) * 2 / (math.sin(theta) * math.sin(2 * theta))])
                continue
            l = (np.arange(int(l_top / DL_STEP)) + 0.5) * DL_STEP
            phase1 = 2 * math.pi * (2 * h / 3 + k / 3 + l)
            phase2 = 2 * math.pi * (h / 3 + 2 * k / 3 + l)
            psi = DAMPING * ((1 - ALPHA) * np.exp(1j * phase1) + ALPHA * np.exp(1j * phase2))
            intensity = ((1 + psi) / (1 - psi)).real
            theta = np.arcsin(LAMBDA * np.sqrt(q_hk2 + s_ll * l * l) / 2)
            keep = (theta >= th_lo) & (theta <= th_hi)
            theta = theta[keep]
            tt_all.append(2 * np.degrees(theta))
            w_all.append(intensity[keep] * DL_STEP * 2 / (np.sin(theta) * np.sin(2 * theta)))
    tt = np.concatenate([np.asarray(v, float) for v in tt_all])
    w = np.concatenate([np.asarray(v, float) for v in w_all])
    # Sources gathered on a grid of 0.0005 degrees (first moments kept: each source shared
    # between its two grid points), then spread with the widths at each grid point.
    fine = 0.0005
    grid = START - 1.0 + fine * np.arange(int((END - START + 2.0) / fine) + 1)
    pos = (tt - grid[0]) / fine
    i0 = np.floor(pos).astype(int)
    f = pos - i0
    mass = np.zeros(len(grid))
    np.add.at(mass, i0, w * (1 - f))
    np.add.at(mass, i0 + 1, w * f)
    nz = np.nonzero(mass)[0]
    p = np.zeros(len(x))
    for j in nz:
        hw, eta = tch(math.radians(grid[j] / 2))
        p += mass[j] * pseudo_voigt(x - grid[j], hw, eta)
    scale = 20000.0 / p.max()
    y = scale * p + BACKGROUND
    with open(os.path.join(DATA, "fcc_alpha007.dat"), "w") as out:
        out.write(" !fcc_alpha007.dat: fcc copper, deformation faults alpha = %.2f, neutrons, no noise\n" % ALPHA)
        out.write("%12.4f%12.4f%12.4f\n" % (START, STEP, END))
        for i in range(0, len(y), 8):
            out.write("".join("%14.2f" % v for v in y[i:i + 8]) + "\n")
    # Bragg positions of the unfaulted crystal (cubic a = c sqrt 3).
    a = C_HEX * math.sqrt(3)
    xs = crystal.symmetry(unit_cell=(a, a, a, 90, 90, 90), space_group_symbol="F m -3 m")
    ms = miller.build_set(xs, anomalous_flag=False, d_min=LAMBDA / (2 * math.sin(th_hi)))
    rows = sorted({round(2 * math.degrees(math.asin(LAMBDA / (2 * d))), 6): hkl
                   for hkl, d in zip(ms.indices(), ms.d_spacings().data())}.items())
    with open(os.path.join(DATA, "fcc_bragg_cctbx.inc"), "w") as out:
        out.write("// 2theta of the reflections of fcc copper, a = %.6f, lambda = %.4f, from cctbx\n" % (a, LAMBDA))
        out.write("// (tools/stravel/faulted_powder_oracle.py).\n")
        out.write("constexpr double Fcc_Bragg_Cctbx[] = {\n")
        for tt2, hkl in rows:
            out.write("    %.6f,  // %d %d %d\n" % ((tt2,) + tuple(hkl)))
        out.write("};\n")
    print("scale", scale, "points", len(y), "max", y.max())


if __name__ == "__main__":
    main()
