#!/usr/bin/python3
"""Reference values of the map view's plane sampling and pointer read-out, from numpy.

An analytic periodic density is put on a 12 x 10 x 8 grid of an orthorhombic cell
(5 x 6 x 7 angstroms). A plane (theta 35, phi 20 degrees, box -4..4 across, -3..5 up) is
sampled on 50 x 50 points by periodic trilinear interpolation of the grid, once at
offset 0.7 and once summed over eleven offsets 0.7-1.2 .. 0.7+0.8; the pointer reads the
summed section by bilinear interpolation at chosen points, with the fractional position
of the point of the plane it is over; and it reads the layer z = 2/8 of the grid at chosen
fractional points (u, v) by bilinear interpolation between grid points. Run once; the output is
pinned in programs/mirandel/tests/data/plane_sampling.txt.
"""
import numpy as np

A = np.diag([5.0, 6.0, 7.0])
N = np.array([12, 10, 8])
THETA, PHI, OFFSET = np.radians(35.0), np.radians(20.0), 0.7
BOX = (-4.0, 4.0, -3.0, 5.0)


def density(x, y, z):
    t = 2 * np.pi
    return np.cos(t * x) * np.cos(t * y) + 0.5 * np.cos(t * z) + 0.3 * np.sin(t * (x + 2 * z)) + 0.1


g = np.indices(N).astype(float)
rho = density(g[0] / N[0], g[1] / N[1], g[2] / N[2])


def trilinear(f):
    f = f - np.floor(f)
    s = f * N.reshape(3, *([1] * (f.ndim - 1)))
    n = N.reshape(3, *([1] * (f.ndim - 1)))
    i0 = np.floor(s).astype(int) % n
    w = s - np.floor(s)
    i1 = (i0 + 1) % n
    v = 0.0
    for cx in (0, 1):
        for cy in (0, 1):
            for cz in (0, 1):
                ix = i1[0] if cx else i0[0]
                iy = i1[1] if cy else i0[1]
                iz = i1[2] if cz else i0[2]
                wt = (w[0] if cx else 1 - w[0]) * (w[1] if cy else 1 - w[1]) * (w[2] if cz else 1 - w[2])
                v += wt * rho[ix, iy, iz]
    return v


rz = np.array([[np.cos(PHI), -np.sin(PHI), 0], [np.sin(PHI), np.cos(PHI), 0], [0, 0, 1]])
my = np.array([[np.cos(THETA), 0, np.sin(THETA)], [0, 1, 0], [-np.sin(THETA), 0, np.cos(THETA)]])
frame = rz @ my
s = np.linspace(BOX[0], BOX[1], 50)
r = np.linspace(BOX[2], BOX[3], 50)
S_, R_ = np.meshgrid(s, r, indexing="ij")


def section(d):
    pts = np.stack([S_, R_, np.full_like(S_, d)], axis=-1) @ frame.T
    frac = pts @ np.linalg.inv(A).T
    return trilinear(np.moveaxis(frac, -1, 0))


one = section(OFFSET)
summed = sum(section(d) for d in np.linspace(OFFSET - 1.2, OFFSET + 0.8, 11))


def pointer(p, q):
    fi = (p - BOX[0]) / (s[1] - s[0])
    fj = (q - BOX[2]) / (r[1] - r[0])
    i, j = int(np.floor(fi)), int(np.floor(fj))
    fu, fv = fi - i, fj - j
    S = summed
    return (S[i, j] * (1 - fu) * (1 - fv) + S[i + 1, j] * fu * (1 - fv) + S[i, j + 1] * (1 - fu) * fv
            + S[i + 1, j + 1] * fu * fv)


print("# normal", " ".join(f"{c:.7f}" for c in frame[:, 2]))
for i, j in [(1, 1), (50, 1), (1, 50), (50, 50), (17, 33), (25, 25), (42, 8)]:
    print(f"one {i} {j} {one[i - 1, j - 1]:.7f}")
    print(f"sum {i} {j} {summed[i - 1, j - 1]:.7f}")
for p, q in [(0.0, 0.0), (-3.9, 4.9), (1.234, -2.5), (3.3, 1.1)]:
    print(f"pointer {p} {q} {pointer(p, q):.7f}")
for p, q in [(0.0, 0.0), (-3.9, 4.9), (1.234, -2.5), (3.3, 1.1)]:
    x = np.linalg.inv(A) @ (frame @ np.array([p, q, OFFSET]))
    print(f"position {p} {q} " + " ".join(f"{c:.7f}" for c in x))


def layer(u, v, k):
    fi, fj = u * N[0], v * N[1]
    i, j = int(np.floor(fi)), int(np.floor(fj))
    fu, fv = fi - i, fj - j
    L = rho[:, :, k]
    i1, j1 = (i + 1) % N[0], (j + 1) % N[1]
    i, j = i % N[0], j % N[1]
    return L[i, j] * (1 - fu) * (1 - fv) + L[i1, j] * fu * (1 - fv) + L[i, j1] * (1 - fu) * fv + L[i1, j1] * fu * fv


for u, v in [(0.0, 0.0), (0.31, 0.77), (0.999, 0.5), (0.5, 0.05)]:
    print(f"layer 3 {u} {v} {layer(u, v, 2):.7f}")
