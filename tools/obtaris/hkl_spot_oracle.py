#!/usr/bin/python3
"""Where a single bright pixel of a synthetic single-crystal numor lands in the reciprocal
volume: numpy's own transcription of the diffractometer geometry (flat or horizontally
curved area detector, the omega scan, the phi/chi/omega circles and the orientation matrix
UB), in double precision. Writes programs/obtaris/tests/data/hkl_spot.txt with, per
detector, the data box of the frames' corners, the hkl of the spot, the box and divisions
the test answers and the voxel expected to hold the spot.

Frames: omega = 10 + 0.5 f (f = 0, 1, 2), phi 30, chi 40, detector arm gamma, wavelength
1.2; UB = U B with B = diag(1/5, 1/6, 1/7) and U a rotation of 20 degrees about z after
one of 10 degrees about x. Pixel (p, s) of a frame: p the vertical index (the fastest of
the counts), s the horizontal one, both from 1; the spot is the count at position
(s - 1) P_v + p of the middle frame."""
import math
import os
import sys

import numpy as np

WAVE = 1.2
PHI, CHI = 30.0, 40.0
OMEGAS = [10.0, 10.5, 11.0]


def rot_z(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1.0]])


def rot_x(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[1.0, 0, 0], [0, c, -s], [0, s, c]])


UB = rot_z(20.0) @ rot_x(10.0) @ np.diag([1 / 5.0, 1 / 6.0, 1 / 7.0])

DETECTORS = {
    # name: (distance, horizontal and vertical pixel size, P_h, P_v, code, arm gamma, spot (p, s))
    "Fenlo": (488.0, 2.0, 2.0, 32, 32, 2, 35.0, (5, 27)),
    "Istrel": (760.0, 2.5, 1.56, 640, 256, 3, 60.0, (200, 90)),
}


def pixel_angles(det, px, pz):
    """gamma and nu of pixel (px, pz), both counted from 0, with the arm at gamma_c."""
    r, hs, vs, nh, nv, code, gamma_c = det[:7]
    xc, zc = (nh - 1) / 2.0, (nv - 1) / 2.0
    if code == 2:  # flat, the vertical pixel axis upwards
        x, y, z = (xc - px) * hs, r, (pz - zc) * vs
    else:  # curved horizontally about the sample, the vertical axis downwards
        alpha = (xc - px) * hs / r
        x, y, z = r * math.sin(alpha), r * math.cos(alpha), (zc - pz) * vs
    gamma = math.degrees(math.atan2(x, y)) + gamma_c
    nu = math.degrees(math.atan2(z, math.hypot(x, y)))
    return gamma, nu


def circle(a):  # the omega and phi circles: the frame turned by a about z
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, s, 0], [-s, c, 0], [0, 0, 1.0]])


def chi_circle(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, 0, s], [0, 1.0, 0], [-s, 0, c]])


def hkl_of(det, p, s, frame):
    gamma, nu = pixel_angles(det, s - 1, p - 1)
    g, n = math.radians(gamma), math.radians(nu)
    z4 = np.array([math.sin(g) * math.cos(n), math.cos(g) * math.cos(n) - 1.0, math.sin(n)]) / WAVE
    z3 = circle(OMEGAS[frame - 1]).T @ z4
    z1 = circle(PHI).T @ (chi_circle(CHI).T @ z3)
    return np.linalg.solve(UB, z1)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "programs", "obtaris", "tests", "data", "hkl_spot.txt")
    with open(out, "w") as f:
        f.write("# pinned by tools/obtaris/hkl_spot_oracle.py\n")
        f.write("ub %s\n" % " ".join("%.9f" % v for v in UB.ravel()))
        for name, det in DETECTORS.items():
            nh, nv = det[3], det[4]
            corners = np.array([hkl_of(det, p, s, fr) for p in (1, nv) for s in (1, nh) for fr in (1, len(OMEGAS))])
            low, high = corners.min(axis=0), corners.max(axis=0)
            p0, s0 = det[7]
            spot = hkl_of(det, p0, s0, 2)
            swapped = hkl_of(det, s0, p0, 2) if max(p0, s0) <= min(nh, nv) else spot
            # A box inside the data box around the spot, 2 decimals, and its divisions.
            hmin = np.ceil((low + 0.01) * 100) / 100
            hmax = np.floor((high - 0.01) * 100) / 100
            div = np.array([37, 23, 29])
            step = (hmax - hmin) / div
            index = np.floor((spot - hmin) / step + 0.5).astype(int)
            f.write("%s_box %s\n" % (name, " ".join("%.6f" % v for v in np.concatenate([low, high]))))
            f.write("%s_spot %s\n" % (name, " ".join("%.6f" % v for v in spot)))
            f.write("%s_swapped %s\n" % (name, " ".join("%.6f" % v for v in swapped)))
            f.write("%s_answer %s %d %d %d\n" % (name, " ".join("%.2f" % v for v in np.concatenate([hmin, hmax])),
                                                  *div))
            f.write("%s_voxel %d %d %d\n" % (name, *index))


if __name__ == "__main__":
    main()
