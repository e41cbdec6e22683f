#!/usr/bin/python3
"""Writes the synthetic area-detector numors of the plotting program's detector mode and
the reference values its tests pin, computed independently here with numpy (reciprocal
cell from cctbx):

  programs/zorvek/tests/data/detector/000101, 000102  two omega scans of a 32 x 32
      detector (the K6 block layout of the instrument-data library), five frames each,
      with one bright reflection near (2, 1, 0) on a flat background;
  programs/zorvek/tests/data/model3d_reference.inc  where the surface model of a 10 x 4
      grid falls in a 200 x 150 view, projected with the camera of the model window;
  programs/zorvek/tests/data/detector_reference.inc  the (h,k,l) of chosen pixels
      (UB^-1 applied to the scattering vector of the pixel), the reciprocal-space grid of
      numor 101 (limits, steps, bins) and the bin and mean of the bright spot.

    /usr/bin/python3 tools/zorvek/make_detector_fixtures.py
"""
import math
import os

import numpy as np
from cctbx import uctbx

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "programs", "zorvek", "tests", "data")

CELL = (5.2, 6.1, 7.3, 90.0, 101.3, 90.0)
WAVE = 1.1
DIST, PIX, NPIX = 488.0, 2.0, 32        # the 32 x 32 flat detector of the instrument
FRAMES, DOMEGA = 5, 0.5
SPOT = np.array([2.0, 1.0, 0.0])
BACKGROUND, BRIGHT = 10, 5000


def rot_phi(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def rot_chi(a):
    c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


def ub_matrix():
    # The columns of UB are the Cartesian components of a*, b*, c*: the transposed
    # fractionalisation matrix of the cell.
    uc = uctbx.unit_cell(CELL)
    f = np.array(uc.fractionalization_matrix()).reshape(3, 3)
    ub = f.T
    rp = uc.reciprocal_parameters()
    assert np.allclose(np.linalg.norm(ub, axis=0), rp[:3])
    return ub


def z4_of_pixel(px, pz, gamma_c):
    xc = (NPIX - 1) / 2.0
    x = (xc - px) * PIX
    zz = (pz - xc) * PIX
    gamma = math.degrees(math.atan2(x, DIST)) + gamma_c
    nu = math.degrees(math.atan2(zz, math.hypot(x, DIST)))
    g, n = math.radians(gamma), math.radians(nu)
    return np.array([math.sin(g) * math.cos(n), math.cos(g) * math.cos(n) - 1.0, math.sin(n)]) / WAVE


def hkl_of_pixel(px, pz, omega, chi, phi, gamma_c, ub_inv):
    z4 = z4_of_pixel(px, pz, gamma_c)
    z1 = rot_phi(phi).T @ rot_chi(chi).T @ rot_phi(omega).T @ z4
    return ub_inv @ z1


def settings(ub):
    """chi, phi = 0 and omega, gamma of the spot in the horizontal plane at the centre."""
    z1 = ub @ SPOT
    chi = math.degrees(math.atan2(z1[2], z1[0]))
    z3 = rot_chi(chi) @ z1
    assert abs(z3[2]) < 1e-12
    q = np.linalg.norm(z3)
    two_theta = 2.0 * math.degrees(math.asin(q * WAVE / 2.0))
    g = math.radians(two_theta)
    z4 = np.array([math.sin(g), math.cos(g) - 1.0, 0.0]) / WAVE
    omega = math.degrees(math.atan2(z3[1], z3[0]) - math.atan2(z4[1], z4[0]))
    assert np.allclose(rot_phi(omega) @ z3, z4)
    return chi, omega, two_theta


def numor_file(number, ub, chi, omega0, gamma, spot, path):
    """The K6 block layout: R, A, A, S, I, F header blocks, then F and I per frame."""
    f = [0.0] * 50
    f[0:3] = [2.0, 1.0, 0.0]
    f[3:8] = [0.0, chi, omega0, gamma, 0.0]
    f[8:17] = list(ub.reshape(9))          # row by row
    f[17] = WAVE
    f[21:24] = [2.0, 1.0, 0.0]
    f[35:38] = [omega0 - DOMEGA * (FRAMES // 2), DOMEGA, DOMEGA * FRAMES]
    ints = [0] * 31
    ints[1], ints[3], ints[4], ints[6], ints[23] = 2, 3, 1, FRAMES, NPIX * NPIX
    lines = ["R" * 80, "%8d%8d%8d" % (number, 0, 1), "A" * 80, "%8d%8d" % (28, 0),
             ("K6  2025-06-17numor %-14d" % number)[:32], "A" * 80, "%8d%8d" % (80, 0),
             ("Synthetic omega scan %d" % number).ljust(72) + "omega   ", "S" * 80,
             "%8d%8d%8d%8d%8d%8d" % (1, 2, 3, 4, 0, 6), "I" * 80, "%8d%8d" % (31, 0)]
    lines += ["".join("%8d" % v for v in ints[i:i + 10]) for i in range(0, 31, 10)]
    lines += ["F" * 80, "%8d%8d" % (50, 0)]
    lines += ["".join("%16.8f" % v for v in f[i:i + 5]) for i in range(0, 50, 5)]
    frames = []
    for fr in range(1, FRAMES + 1):
        counts = np.full(NPIX * NPIX, BACKGROUND, dtype=int)
        # A gradient along the rows, so that frames and rows differ.
        counts += np.repeat(np.arange(NPIX), NPIX) // 8
        if fr == spot[2]:
            counts[(spot[1] - 1) * NPIX + spot[0] - 1] = BRIGHT
        frames.append(counts)
        om = omega0 + DOMEGA * (fr - 1 - FRAMES // 2)
        lines += ["F" * 80, "%8d%8d" % (4, 0),
                  "%16.8f%16.8f%16.8f%16.8f" % (1000.0, 20000.0, float(counts.sum()), om * 1000.0)]
        lines += ["I" * 80, "%8d%8d" % (NPIX * NPIX, 0)]
        lines += ["".join("%8d" % v for v in counts[i:i + 10]) for i in range(0, NPIX * NPIX, 10)]
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")
    return frames


def grid(frames, ub_inv, chi, omega0, gamma):
    """The reciprocal-space grid as the detector mode builds it, in double precision."""
    def hkl(c, r, f):
        om = omega0 + DOMEGA * (f - 1 - FRAMES // 2)
        return hkl_of_pixel(c, r, om, chi, 0.0, gamma, ub_inv)

    lo = np.array([2.0, 1.0, 0.0])
    hi = lo.copy()
    for f in (1, FRAMES):
        for r in (1, NPIX):
            for c in (1, NPIX):
                h = hkl(c, r, f)
                lo, hi = np.minimum(lo, h), np.maximum(hi, h)
    cc, cr, cf = NPIX // 2, NPIX // 2, FRAMES // 2
    centre = hkl(cc, cr, cf)
    step = np.zeros(3)
    for n in (hkl(cc + 1, cr, cf), hkl(cc, cr + 1, cf), hkl(cc, cr, cf + 1)):
        step = np.maximum(step, np.abs(n - centre))
    rng = hi - lo
    div = np.array([round(x) for x in rng / step])
    fac = (np.prod(np.maximum(div, 1)) / (FRAMES * NPIX * NPIX)) ** (1.0 / 3.0)
    step = step * fac
    n = np.array([int(round(x)) + 1 for x in rng / step])
    total = np.zeros(n[::-1])
    count = np.zeros(n[::-1])
    for f in range(1, FRAMES + 1):
        for r in range(1, NPIX + 1):
            for c in range(1, NPIX + 1):
                h = hkl(c, r, f)
                b = np.floor((h - lo) / step + 0.5).astype(int)
                if np.all(b >= 0) and np.all(b < n):
                    count[b[2], b[1], b[0]] += 1
                    total[b[2], b[1], b[0]] += frames[f - 1][(r - 1) * NPIX + c - 1]
    mean = np.where(count > 0, total / np.maximum(count, 1), 0.0)
    return lo, hi, step, n, mean


def model_projection(width=200, height=150):
    """Pixel box of the 10 x 4 surface I(i, j) = i + 100 j and its two base bars, seen
    from elevation 22.5, rotation -45, distance 20 with a 30 degree field of view."""
    n, m = 10, 4
    w, d, h = 3.0, 2.0, 2.5
    pts = []
    imin, imax = 1 + 100, n + 100 * m
    for j in range(1, m + 1):
        for i in range(1, n + 1):
            pts.append((-w / 2 + (i - 1) * w / (n - 1), (i + 100 * j - imin) * h / (imax - imin) - h / 3,
                        -d / 2 + (j - 1) * d / (m - 1)))
    base, t = -h / 3, 0.01
    for a, b, along in (((-w / 2, base, d / 2 + 0.05), (w / 2, base, d / 2 + 0.05), 0),
                        ((w / 2 + 0.05, base, -d / 2), (w / 2 + 0.05, base, d / 2), 2)):
        for p in (a, b):
            for du in (-t, t):
                for dv in (-t, t):
                    q = list(p)
                    q[1] += dv
                    q[2 if along == 0 else 0] += du
                    pts.append(tuple(q))
    e, r, dist = math.radians(22.5), math.radians(-45.0), 20.0
    eye = np.array([dist * math.cos(e) * math.sin(r), dist * math.sin(e), dist * math.cos(e) * math.cos(r)])
    f = -eye / np.linalg.norm(eye)
    up = np.array([0.0, 1.0, 0.0])
    s_ = np.cross(f, up)
    s_ /= np.linalg.norm(s_)
    u = np.cross(s_, f)
    cot = 1.0 / math.tan(math.radians(15.0))
    xs, ys = [], []
    for p in pts:
        v = np.array(p) - eye
        x, y, z = v @ s_, v @ u, v @ f  # z: the depth in front of the eye
        xn = cot / (width / height) * x / z
        yn = cot * y / z
        xs.append((xn + 1) / 2 * width)
        ys.append((1 - (yn + 1) / 2) * height)
    return min(xs), max(xs), min(ys), max(ys)


def zone_projection(frames, spot, width=220, height=280):
    """Pixel box of the surface of zone 12..20 x 12..20 of the spot's frame under the
    logarithmic scale, seen as the detector mode first shows it: from 3 times the largest
    value of the image straight above the zone's centre, 30 degree field of view."""
    counts = frames[spot[2] - 1].astype(float)
    image = np.where(counts >= 1.0, np.log(np.maximum(counts, 1.0)), 0.0).reshape(NPIX, NPIX)  # [row][column]
    dist = 3.0 * image.max()
    cx = cy = 16.0
    cot = 1.0 / math.tan(math.radians(15.0))
    xs, ys = [], []
    for r in range(12, 21):
        for c in range(12, 21):
            zz = image[r - 1, c - 1]
            depth = dist - zz
            xs.append((cot / (width / height) * (c - cx) / depth + 1) / 2 * width)
            ys.append((1 - (cot * (r - cy) / depth + 1) / 2) * height)
    return min(xs), max(xs), min(ys), max(ys)


def main():
    ub = ub_matrix()
    ub_inv = np.linalg.inv(ub)
    chi, omega0, two_theta = settings(ub)
    # The arm so that the spot falls on pixel column 16.
    xc = (NPIX - 1) / 2.0
    gamma = two_theta - math.degrees(math.atan2((xc - 16) * PIX, DIST))
    # The pixel of the centre frame nearest to the spot.
    best = None
    for r in range(1, NPIX + 1):
        for c in range(1, NPIX + 1):
            d = np.linalg.norm(hkl_of_pixel(c, r, omega0, chi, 0.0, gamma, ub_inv) - SPOT)
            if best is None or d < best[0]:
                best = (d, c, r)
    spot = (best[1], best[2], FRAMES // 2 + 1)
    folder = os.path.join(DATA, "detector")
    os.makedirs(folder, exist_ok=True)
    frames = numor_file(101, ub, chi, omega0, gamma, spot, os.path.join(folder, "000101"))
    numor_file(102, ub, chi, omega0 + 0.25, gamma, spot, os.path.join(folder, "000102"))
    lo, hi, step, n, mean = grid(frames, ub_inv, chi, omega0, gamma)
    spot_hkl = hkl_of_pixel(spot[0], spot[1], omega0, chi, 0.0, gamma, ub_inv)
    spot_bin = np.floor((spot_hkl - lo) / step + 0.5).astype(int) + 1
    # Pixels of the check: the corners, the centre and the spot, over the frames.
    checks = []
    for c, r, f in [(1, 1, 1), (32, 1, 1), (1, 32, 5), (32, 32, 5), (16, 16, 3), (spot[0], spot[1], spot[2]), (7, 25, 2)]:
        om = omega0 + DOMEGA * (f - 1 - FRAMES // 2)
        checks.append((c, r, f, hkl_of_pixel(c, r, om, chi, 0.0, gamma, ub_inv)))
    out = ["// Written by tools/zorvek/make_detector_fixtures.py: the reference values of the",
           "// synthetic numors in data/detector (numpy, reciprocal cell from cctbx).",
           "struct Pixel_Hkl { int column, row, frame; double h, k, l; };",
           "constexpr double Ref_Wave = %.10g, Ref_Chi = %.10g, Ref_Omega = %.10g, Ref_Gamma = %.10g;" % (WAVE, chi, omega0, gamma),
           "constexpr Pixel_Hkl Ref_Pixels[] = {"]
    for c, r, f, h in checks:
        out.append("    {%d, %d, %d, %.8f, %.8f, %.8f}," % (c, r, f, h[0], h[1], h[2]))
    out.append("};")
    out.append("constexpr int Ref_Spot[3] = {%d, %d, %d};  // column, row, frame" % spot)
    out.append("constexpr double Ref_Hkl_Min[3] = {%.8f, %.8f, %.8f};" % tuple(lo))
    out.append("constexpr double Ref_Hkl_Max[3] = {%.8f, %.8f, %.8f};" % tuple(hi))
    out.append("constexpr double Ref_Hkl_Step[3] = {%.8f, %.8f, %.8f};" % tuple(step))
    out.append("constexpr int Ref_Bins[3] = {%d, %d, %d};" % tuple(n))
    out.append("constexpr int Ref_Spot_Bin[3] = {%d, %d, %d};" % tuple(spot_bin))
    out.append("constexpr double Ref_Spot_Mean = %.6f;" % mean[spot_bin[2] - 1, spot_bin[1] - 1, spot_bin[0] - 1])
    out.append("constexpr double Ref_Bright = %d, Ref_Background = %d;" % (BRIGHT, BACKGROUND))
    box = model_projection()
    zone = zone_projection(frames, spot)
    with open(os.path.join(DATA, "model3d_reference.inc"), "w") as f:
        f.write("// Written by tools/zorvek/make_detector_fixtures.py: the pixel box (left, right, top,\n"
                "// bottom, columns and rows from the top left) of the 10 x 4 surface in a 200 x 150 view.\n")
        f.write("constexpr double Ref_Model_Box[4] = {%.3f, %.3f, %.3f, %.3f};\n" % box)
        f.write("// The same box of the zone surface of the spot (columns and rows 12 to 20, logarithmic\n"
                "// scale) in the 220 x 280 surface window, as the detector mode first shows it.\n")
        f.write("constexpr double Ref_Zone_Box[4] = {%.3f, %.3f, %.3f, %.3f};\n" % zone)
    with open(os.path.join(DATA, "detector_reference.inc"), "w") as f:
        f.write("\n".join(out) + "\n")
    print("\n".join(out))


if __name__ == "__main__":
    main()
