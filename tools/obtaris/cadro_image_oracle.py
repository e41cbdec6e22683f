#!/usr/bin/python3
"""Independent recomputation, with numpy in single precision, of the detector image of the
high-resolution powder instrument (128 tubes of 128 cells) and of its vertical integration,
for the synthetic numors that the C++ tests build in memory. Writes the pinned figures to
programs/obtaris/tests/data/cadro_<case>.txt.

The synthetic numors (both sides build them from the same formulas):
  count(a, t, i, k) = ((13 t + 7 i + 29 k + 17 a) mod 97) + 3, t tube, i value along the tube,
  k frame, a the numor's seed, all from 0; the counts of frame k stored tube after tube.
Rules of the image: each count times M0/monitor(k) over the efficiency of its cell (every
second tube stored from the other end), frames with a zero monitor left out, active cells
of zero efficiency left out of the mask; each frame's value goes to the grid point at or
below its tube angle, interpolated from the previous frame when the frames are more than
0.1 degree apart; every point scaled by n_act / max(C, 1). The integration moves each cell
of the band to the cone cos(2theta') = cos(x) cos(gamma) and averages every point."""
import math
import os
import sys

import numpy as np

f32 = np.float32
CELLS = 128
TUBES = 128


def counts(seed, frames):
    t = np.arange(TUBES).reshape(TUBES, 1, 1)
    i = np.arange(CELLS).reshape(1, CELLS, 1)
    k = np.arange(frames).reshape(1, 1, frames)
    return (((13 * t + 7 * i + 29 * k + 17 * seed) % 97) + 3).astype(f32)  # [t, i, k]


def numor(seed, frames, tth0, dtth, mon0, dmon, zero_frames=()):
    tth = np.array([f32(tth0) + f32(dtth) * f32(k) for k in range(frames)], dtype=f32)
    mon = np.array([f32(mon0) + f32(dmon) * f32(k) for k in range(frames)], dtype=f32)
    for k in zero_frames:
        mon[k] = f32(0.0)
    return {"F": frames, "tth": tth, "mon": mon, "counts": counts(seed, frames)}


def calibration():
    t = np.arange(TUBES)
    pos = np.array([f32(-1.25) * f32(x) + f32(0.01) * f32((7 * x) % 5) for x in t], dtype=f32)
    eff = np.zeros((CELLS, TUBES), dtype=f32)
    act = np.zeros((CELLS, TUBES), dtype=bool)
    for c in range(CELLS):
        for d in range(TUBES):
            eff[c, d] = f32(0.8) + f32(0.04) * f32((5 * c + 3 * d) % 11)
            if (3 * c + d) % 41 == 0:
                eff[c, d] = f32(0.0)
            act[c, d] = (c + 2 * d) % 23 != 0
    return pos, eff, act


def locate(x, v):
    """1-based j with x(j) < v <= x(j+1); 1 at or below x(1), n at or above x(n)."""
    n = len(x)
    if v <= x[0]:
        return 1
    if v >= x[-1]:
        return n
    return int(np.searchsorted(x, v, side="left"))


def nint(v):
    return int(math.floor(abs(float(v)) + 0.5)) * (1 if v >= 0 else -1)


def image(numors, excluded, norm, cal):
    eff = np.ones((CELLS, TUBES), dtype=f32)
    mask = np.ones((CELLS, TUBES), dtype=bool)
    if cal is not None:
        eff = cal[1].copy()
        mask = cal[2].copy()
    zero_eff = int(np.count_nonzero(mask & (eff == 0)))
    mask &= eff != 0
    first = numors[0]
    if norm is not None:
        m0 = f32(norm)
    else:
        m0 = next((m for m in first["mon"] if m != 0), f32(0))
    angles = []
    for m in numors:
        if cal is not None:
            T = cal[0][None, :] + m["tth"][:, None]
        else:
            T = np.zeros((m["F"], TUBES), dtype=f32)
            T[:, 0] = m["tth"]
            for t in range(1, TUBES):
                T[:, t] = T[:, t - 1] - f32(1.25)
        angles.append(T.astype(f32))
    theta_max = max(float(T.max()) for T in angles)
    fmax = max(m["F"] for m in numors)
    npts = CELLS * fmax
    istep = nint(f32(f32(theta_max) * f32(1000.0)) / f32(npts - 1))
    x = np.array([f32(50 + k * istep) * f32(0.001) for k in range(npts)], dtype=f32)
    G = np.zeros((npts, CELLS), dtype=f32)
    C = np.zeros(npts, dtype=np.int64)
    zero_frames = 0
    for m, T in zip(numors, angles):
        F = m["F"]
        skipped = m["mon"] == 0
        zero_frames += int(np.count_nonzero(skipped))
        fac = np.where(skipped, f32(0), m0 / np.where(skipped, f32(1), m["mon"])).astype(f32)
        for t in range(TUBES):
            if excluded[t]:
                continue
            for c in range(CELLS):
                if not mask[c, t]:
                    continue
                i = c if t % 2 == 0 else CELLS - 1 - c
                V = (m["counts"][t, i, :] * fac / eff[c, t]).astype(f32)
                for j in range(F):
                    if skipped[j]:
                        continue
                    k = locate(x, T[j, t])
                    j0 = max(j - 1, 0)
                    d = f32(T[j, t] - T[j0, t])
                    v = V[j]
                    if abs(d) > f32(0.1) and not skipped[j0]:
                        w = f32(f32(x[k - 1] - T[j0, t]) / d)
                        v = f32(V[j0] + f32(w * f32(v - V[j0])))
                    G[k - 1, c] = f32(G[k - 1, c] + v)
                    C[k - 1] += 1
    n_act = int(np.count_nonzero(mask))
    s = (f32(n_act) / np.maximum(C, 1).astype(f32)).astype(f32)
    G = (G * s[:, None]).astype(f32)
    W = (G * s[:, None]).astype(f32)
    return {"npts": npts, "istep": istep, "theta_max": f32(theta_max), "x": x, "G": G, "W": W, "C": C,
            "n_act": n_act, "zero_frames": zero_frames, "zero_eff": zero_eff}


def integrate(img, percent):
    npts = img["npts"]
    h = min(max(nint(f32(0.64) * f32(percent)), 1), 64)
    step = f32(img["istep"]) * f32(0.001)
    cg = np.zeros(CELLS, dtype=f32)
    for c in range(CELLS):
        z = f32(f32(-150.0) + f32(f32(c) * f32(300.0)) / f32(127.0))
        cg[c] = f32(math.cos(float(f32(math.atan2(float(z), 1500.0)))))
    y = np.zeros(npts, dtype=f32)
    sig = np.zeros(npts, dtype=f32)
    cnt = np.zeros(npts, dtype=np.int64)
    for i in range(npts):
        c2 = f32(math.cos(float(img["x"][i]) * math.pi / 180.0))
        for c in range(64 - h, 64 + h):
            arg = f32(cg[c] * c2)
            cone = f32(math.degrees(float(f32(math.acos(float(arg))))))
            k = nint(f32(f32(cone - f32(0.05)) / step)) + 1
            if 1 <= k <= npts:
                y[k - 1] = f32(y[k - 1] + img["G"][i, c])
                sig[k - 1] = f32(sig[k - 1] + img["W"][i, c])
                cnt[k - 1] += 1
    n = np.maximum(cnt, 1).astype(f32)
    return h, (y / n).astype(f32), (sig / (n * n)).astype(f32), cnt


CASES = {
    # Two numors of 10 and 8 frames 0.125 degree apart (interpolated), one zero monitor,
    # nominal tube angles, tube 5 excluded, no normalisation value, all cells.
    "interpolated": dict(
        numors=[numor(0, 10, 151.40, 0.125, 1000.0, 37.0), numor(1, 8, 151.45, 0.125, 950.0, 11.0, (3,))],
        excluded=[t == 4 for t in range(TUBES)], norm=None, cal=False, percent=100.0),
    # One numor of 12 frames 0.05 degree apart, a zero monitor, a calibration with inactive
    # and zero-efficiency cells, normalised to 5000, 31.25 % of the cells.
    "calibrated": dict(
        numors=[numor(2, 12, 120.0, 0.05, 2000.0, 5.0, (6,))],
        excluded=[False] * TUBES, norm=5000.0, cal=True, percent=31.25),
}


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "programs", "obtaris", "tests", "data")
    for name, case in CASES.items():
        cal = calibration() if case["cal"] else None
        img = image(case["numors"], case["excluded"], case["norm"], cal)
        h, y, sig, cnt = integrate(img, case["percent"])
        ints = [nint(g) for g in img["G"].ravel()]  # point slowest, cell fastest
        with open(os.path.join(out_dir, "cadro_%s.txt" % name), "w") as f:
            f.write("# %s: pinned by tools/obtaris/cadro_image_oracle.py\n" % name)
            f.write("npts %d\nistep %d\ntheta_max %.6f\nn_act %d\nzero_frames %d\nzero_eff %d\nband %d %d\n" % (
                img["npts"], img["istep"], img["theta_max"], img["n_act"], img["zero_frames"], img["zero_eff"],
                65 - h, 64 + h))
            f.write("image_sum %d\nimage_weighted %d\n" % (
                sum(ints), sum(v * ((k % 101) + 1) for k, v in enumerate(ints))))
            for k in range(0, img["npts"], 7):
                f.write("image %d %s\n" % (k + 1, " ".join(str(v) for v in ints[k * CELLS:(k + 1) * CELLS:9])))
            for k in range(img["npts"]):
                f.write("point %d %.9g %.9g %.9g %d\n" % (k + 1, img["x"][k], y[k], sig[k], cnt[k]))


if __name__ == "__main__":
    main()
