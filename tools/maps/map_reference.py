#!/usr/bin/env python3
"""Reference values for the tests of the density-map routines.

Writes into library/maps/tests/data:
  stats_map.txt      a 12 x 10 x 8 map (first index fastest) with its maximum, minimum,
                     mean and standard deviation from numpy, and trilinear samples at
                     fractional points from scipy.ndimage.map_coordinates (order 1,
                     periodic), plus bilinear samples of its first layer;
  peaks_p21c.txt     a map of Gaussian atoms in P 1 21/c 1 and its maxima: local maxima
                     of scipy.ndimage.maximum_filter (wrap mode, face and edge
                     neighbours), merged into orbits with the cctbx symmetry operators;
  iso_map.txt        a 16 x 14 x 12 map, a level, the grid edges that the level cuts
                     (each once, over the periodic cell) and the area of the
                     skimage.measure.marching_cubes surface over the cell with its
                     vertices moved to the midpoints of their edges.
Run from the project root: /usr/bin/python3 tools/maps/map_reference.py
"""
import os

import numpy as np
from cctbx import crystal, sgtbx, uctbx
from scipy import ndimage
from skimage import measure

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "library", "maps", "tests", "data")


def f32(v):
    return "%.9g" % np.float32(v)


def write_map(f, rho):
    nx, ny, nz = rho.shape
    f.write("%d %d %d\n" % (nx, ny, nz))
    flat = rho.flatten(order="F")  # first index fastest
    for n in range(0, flat.size, 8):
        f.write(" ".join(f32(v) for v in flat[n:n + 8]) + "\n")


def smooth_map(shape, seed):
    rng = np.random.default_rng(seed)
    nx, ny, nz = shape
    x, y, z = np.meshgrid(np.arange(nx) / nx, np.arange(ny) / ny, np.arange(nz) / nz, indexing="ij")
    rho = np.zeros(shape)
    for _ in range(6):
        h, k, l = rng.integers(-2, 3, size=3)
        rho += rng.normal() * np.cos(2 * np.pi * (h * x + k * y + l * z) + rng.uniform(0, 2 * np.pi))
    return (rho + 0.05 * rng.normal(size=shape)).astype(np.float32)


def stats_fixture():
    rho = smooth_map((12, 10, 8), 7)
    r64 = rho.astype(np.float64)
    mean = r64.mean()
    std = np.sqrt((r64 ** 2).mean() - mean ** 2)
    rng = np.random.default_rng(11)
    pts = rng.uniform(-0.3, 1.3, size=(12, 3))
    coords = (pts * np.array(rho.shape)).T
    tri = ndimage.map_coordinates(r64, coords, order=1, mode="grid-wrap")
    layer = r64[:, :, 0]
    pts2 = rng.uniform(0.0, 1.0, size=(8, 2))
    bil = ndimage.map_coordinates(layer, (pts2 * np.array(layer.shape)).T, order=1, mode="grid-wrap")
    with open(os.path.join(DATA, "stats_map.txt"), "w") as f:
        f.write("# map, then: max min mean std (numpy); n trilinear samples x y z value; n bilinear (layer k=1)\n")
        write_map(f, rho)
        f.write("%s %s %.9g %.9g\n" % (f32(rho.max()), f32(rho.min()), mean, std))
        f.write("%d\n" % len(pts))
        for p, v in zip(pts, tri):
            f.write("%.9g %.9g %.9g %.9g\n" % (p[0], p[1], p[2], v))
        f.write("%d\n" % len(pts2))
        for p, v in zip(pts2, bil):
            f.write("%.9g %.9g %.9g\n" % (p[0], p[1], v))


def peaks_fixture():
    cell = (7.0, 8.0, 9.0, 90.0, 105.0, 90.0)
    uc = uctbx.unit_cell(cell)
    sg = sgtbx.space_group_info("P 1 21/c 1").group()
    atoms = [((0.12, 0.21, 0.33), 10.0), ((0.37, 0.05, 0.71), 7.0), ((0.31, 0.42, 0.09), 4.0),
             ((0.0, 0.0, 0.0), 6.0), ((0.5, 0.5, 0.0), 2.5)]
    shape = (28, 32, 36)
    nx, ny, nz = shape
    grid = np.stack(np.meshgrid(np.arange(nx) / nx, np.arange(ny) / ny, np.arange(nz) / nz, indexing="ij"), -1)
    orth = np.array(uc.orthogonalization_matrix()).reshape(3, 3)
    rho = np.zeros(shape)
    for site, height in atoms:
        images = {tuple(np.round(np.mod(np.array(op * site), 1.0), 6)) for op in sg.all_ops()}
        for im in images:
            d = grid - np.array(im)
            d -= np.round(d)
            r = np.einsum("ij,...j->...i", orth, d)
            rho += height * np.exp(-np.sum(r * r, -1) / (2 * 0.35 ** 2))
    rho = rho.astype(np.float32)
    # Face and edge neighbours, no corners.
    foot = np.ones((3, 3, 3), bool)
    for a in (0, 2):
        for b in (0, 2):
            for c in (0, 2):
                foot[a, b, c] = False
    foot[1, 1, 1] = False
    neigh = ndimage.maximum_filter(rho, footprint=foot, mode="wrap")
    top = np.abs(rho).max()
    maxima = np.argwhere((rho > neigh) & (rho > 0.01 * top))
    orbits = []
    sym = crystal.symmetry(unit_cell=uc, space_group=sg)
    for idx in sorted(maxima.tolist(), key=lambda i: -rho[tuple(i)]):
        x = np.array(idx) / np.array(shape)
        equal = False
        for ox, _ in orbits:
            for op in sg.all_ops():
                d = np.array(op * tuple(ox)) - x
                d -= np.round(d)
                if uc.length(tuple(d)) < 0.25:
                    equal = True
        if not equal:
            orbits.append((x, rho[tuple(idx)]))
    for x, _ in orbits:  # every orbit is one site of the group
        sym.special_position_settings().site_symmetry(tuple(x))
    with open(os.path.join(DATA, "peaks_p21c.txt"), "w") as f:
        f.write("# cell, group, map; then n orbits: grid x y z and height (highest first)\n")
        f.write("%g %g %g %g %g %g\nP 1 21/c 1\n" % cell)
        write_map(f, rho)
        f.write("%d\n" % len(orbits))
        for x, h in orbits:
            f.write("%.9g %.9g %.9g %s\n" % (x[0], x[1], x[2], f32(h)))


EDGE_DIRS = [(1, 0, 0), (0, 1, 0), (0, 0, 1)]


def iso_fixture():
    rho = smooth_map((16, 14, 12), 3)
    level = np.float32(0.4)
    shape = np.array(rho.shape)
    cut = []
    for idx in np.ndindex(rho.shape):
        for a, d in enumerate(EDGE_DIRS):
            j = tuple((np.array(idx) + d) % shape)
            if (rho[idx] >= level) != (rho[j] >= level):
                cut.append((idx, a))
    # skimage on the periodic cell: the map padded with its first layers.
    padded = np.pad(rho, ((0, 1), (0, 1), (0, 1)), mode="wrap").astype(np.float64)
    verts, faces, _, _ = measure.marching_cubes(padded, level=float(level))
    # Each vertex lies on one grid edge: move it to the edge midpoint.
    snapped = verts.copy()
    skim_edges = set()
    for n, v in enumerate(verts):
        fl = np.floor(v + 1e-9)
        frac = v - fl
        axis = int(np.argmax(np.abs(frac)))
        if abs(frac[axis]) < 1e-9:  # vertex exactly on a grid point
            axis = 0
        snapped[n] = fl
        snapped[n][axis] += 0.5
        idx = tuple(int(c) % s for c, s in zip(fl, shape))
        skim_edges.add((idx, axis))
    assert skim_edges == set(cut), (len(skim_edges), len(cut))
    area = measure.mesh_surface_area(snapped / shape, faces)  # in fractional units
    with open(os.path.join(DATA, "iso_map.txt"), "w") as f:
        f.write("# map, level, area (skimage, midpoint vertices, fractional units), n cut edges: i j k axis (from 1)\n")
        write_map(f, rho)
        f.write("%s\n%.9g\n%d\n" % (f32(level), area, len(cut)))
        for idx, a in cut:
            f.write("%d %d %d %d\n" % (idx[0] + 1, idx[1] + 1, idx[2] + 1, a + 1))


if __name__ == "__main__":
    os.makedirs(DATA, exist_ok=True)
    stats_fixture()
    peaks_fixture()
    iso_fixture()
    print("fixtures written to", os.path.normpath(DATA))
