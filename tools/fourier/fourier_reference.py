#!/usr/bin/env python3
"""Reference maps for the end-to-end tests of the Fourier-map program.

For three small structures (a centrosymmetric, an acentric and a centred group) the
structure factors of the unique reflections to 1 angstrom come from cctbx; they are
written as a reflection file (h k l Fo Fc phase, Fo = Fc with a 5 % spread) with an
instruction file on a 32 x 32 x 32 grid. The maps are the full Fourier sums
rho(x) = 1/V sum over all h of F(h) exp(-2 pi i h.x) (F000 left out), computed with
numpy over the reflections expanded to P 1 with their Friedel mates (the Patterson
maps from |F|^2 over the Laue equivalents, without the phase shifts of the
translations), and checked here against cctbx fft_map (Fo, Fc, Fo - Fc, and |F|^2 in
the Patterson group of cctbx patterson_symmetry) and
gemmi transform_f_phi_to_map (Fc) on the same grid. Written into
programs/fourier/tests/data: <case>.inp, <case>.fou and <case>_maps.txt with the five
maps at a set of grid points; the acentric case also as acentric_ab.inp and .fou, in the
layout h k l A B Fo.

Run from the project root: /usr/bin/python3 tools/fourier/fourier_reference.py
"""
import os

import gemmi
import numpy as np
from cctbx import crystal, maptbx, miller, xray
from cctbx.array_family import flex

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "programs", "fourier", "tests", "data")
GRID = (32, 32, 32)
D_MIN = 1.0

CASES = {
    "centric": ((5.1, 6.2, 7.3, 85.0, 95.0, 100.0), "P -1",
                [("Fe1", "Fe", (0.10, 0.20, 0.30)), ("O1", "O", (0.35, 0.10, 0.60)), ("O2", "O", (0.70, 0.45, 0.20))]),
    "acentric": ((6.0, 7.0, 8.0, 90.0, 90.0, 90.0), "P 21 21 21",
                 [("S1", "S", (0.10, 0.20, 0.30)), ("O1", "O", (0.30, 0.05, 0.10)), ("C1", "C", (0.60, 0.40, 0.80))]),
    "centred": ((9.0, 6.0, 7.0, 90.0, 110.0, 90.0), "C 1 2/c 1",
                [("Mn1", "Mn", (0.0, 0.20, 0.25)), ("O1", "O", (0.15, 0.30, 0.05)), ("O2", "O", (0.30, 0.10, 0.40))]),
}

POINTS = [(0, 0, 0), (3, 5, 7), (10, 2, 31), (16, 16, 16), (21, 9, 4), (7, 28, 13), (30, 30, 1), (12, 19, 25),
          (5, 0, 18), (27, 14, 9)]


def structure(cell, group, atoms):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    scatterers = flex.xray_scatterer([xray.scatterer(label=l, site=x, u=0.01, scattering_type=e) for l, e, x in atoms])
    return xray.structure(crystal_symmetry=cs, scatterers=scatterers)


def full_sum(arr, volume):
    """1/V sum over the P1 expansion with Friedel mates of F exp(-2 pi i h.x) on GRID."""
    p1 = arr.expand_to_p1().generate_bijvoet_mates()
    grid = np.zeros(GRID, complex)
    for (h, k, l), f in zip(p1.indices(), p1.data()):
        grid[h % GRID[0], k % GRID[1], l % GRID[2]] += f
    # numpy's inverse transform has exp(+2 pi i); the conjugate gives exp(-2 pi i h.x).
    rho = np.fft.fftn(grid).real / volume
    return rho


def cctbx_map(arr, volume):
    cg = maptbx.crystal_gridding(unit_cell=arr.unit_cell(), space_group_info=arr.space_group_info(),
                                 pre_determined_n_real=GRID)
    m = arr.fft_map(crystal_gridding=cg).real_map_unpadded()
    return np.array(m).reshape(GRID) / volume


def write_ab_layout(name, fc, fo_amp):
    """The same reflections in the layout h k l A B Fo that the refinement program writes:
    A and B of the calculated structure factor, no phase column. In P 21 21 21 every
    reflection of phase +-90 degrees has A = 0; its map is the one of <name>_maps.txt."""
    with open(os.path.join(DATA, name + "_ab.fou"), "w") as f:
        for (h, k, l), c, o in zip(fc.indices(), fc.data(), fo_amp):
            f.write("%4d%4d%4d%12.4f%12.4f%12.4f\n" % (h, k, l, c.real + 0.0, c.imag + 0.0, o))
    with open(os.path.join(DATA, name + ".inp")) as src, open(os.path.join(DATA, name + "_ab.inp"), "w") as f:
        for line in src:
            if line.startswith("FILE FOU"):
                line = "FILE FOU %s_ab.fou\nFORM h k l a b fo\n" % name
            f.write(line)


def main():
    os.makedirs(DATA, exist_ok=True)
    rng = np.random.default_rng(5)
    for name, (cell, group, atoms) in CASES.items():
        xs = structure(cell, group, atoms)
        fc = xs.structure_factors(d_min=D_MIN, algorithm="direct").f_calc()
        fc = fc.select(fc.indices() != (0, 0, 0))
        amp = flex.abs(fc.data())
        phase = flex.arg(fc.data(), True)
        fo_amp = amp * flex.double(1.0 + 0.05 * rng.standard_normal(len(amp)))
        volume = xs.unit_cell().volume()
        with open(os.path.join(DATA, name + ".fou"), "w") as f:
            f.write("! Structure factors of %s (%s) from cctbx to %.1f angstrom\n" % (name, group, D_MIN))
            f.write("    h   k   l          Fo          Fc       Phase\n")
            for (h, k, l), o, c, p in zip(fc.indices(), fo_amp, amp, phase):
                f.write("%5d%4d%4d%12.4f%12.4f%12.3f\n" % (h, k, l, o, c, p))
        with open(os.path.join(DATA, name + ".inp"), "w") as f:
            f.write("TITL %s structure from cctbx\n" % name)
            f.write("CELL %g %g %g %g %g %g\n" % cell)
            f.write("SPGR %s\n" % group)
            for l, e, x in atoms:
                f.write("ATOM %s %.4f %.4f %.4f\n" % ((l,) + x))
            f.write("FOUR FOBS\nGRID %d %d %d\nFILE FOU %s.fou\nFILE BIN\nSCAN 10\nLIST DIST 1.0 3.0\n" % (GRID + (name,)))
        if name == "acentric":
            write_ab_layout(name, fc, fo_amp)
        ph = np.radians(np.array(phase))
        fo_np = np.array(fo_amp) * np.exp(1j * ph)
        fo_c = miller.array(fc, data=flex.complex_double(list(fo_np)))
        diff = miller.array(fc, data=flex.complex_double(list(fo_np - np.array(fc.data()))))
        maps = {
            "fo": full_sum(fo_c, volume),
            "fc": full_sum(fc, volume),
            "diff": full_sum(diff, volume),
            # The Patterson function: |F|^2 over the Laue equivalents, no phase shifts.
            "pfo": full_sum(miller.array(fc, data=flex.pow2(fo_amp)), volume),
            "pfc": full_sum(miller.array(fc, data=flex.pow2(amp)), volume),
        }
        # Independent checks of the sums: cctbx fft_map and patterson_map, gemmi.
        for key, arr in (("fo", fo_c), ("fc", fc), ("diff", diff)):
            assert np.allclose(cctbx_map(arr, volume), maps[key], atol=1e-6 * np.abs(maps[key]).max()), key
        for key, amps in (("pfo", fo_amp), ("pfc", amp)):
            pat = miller.array(fc, data=amps).patterson_symmetry()
            pat = miller.array(pat, data=flex.complex_double(list(np.array(pat.data()) ** 2 + 0j)))
            assert np.allclose(cctbx_map(pat, volume), maps[key], atol=1e-6 * np.abs(maps[key]).max()), key
        asu = gemmi.ComplexAsuData(gemmi.UnitCell(*cell), gemmi.find_spacegroup_by_name(group),
                                   np.array(fc.indices(), dtype=np.int32), np.array(fc.data(), dtype=np.complex64))
        g = asu.transform_f_phi_to_map(exact_size=GRID)
        gm = np.array(g, copy=False)  # gemmi divides by the volume itself
        assert np.allclose(gm, maps["fc"], atol=1e-4 * np.abs(maps["fc"]).max()), "gemmi"
        with open(os.path.join(DATA, name + "_maps.txt"), "w") as f:
            f.write("# i j k (from 0) and rho_full of Fo, Fc, Fo-Fc, Patterson Fo^2, Patterson Fc^2 (F000 = 0)\n")
            f.write("VOLUME %.9g\nREFLECTIONS %d\n" % (volume, len(amp)))
            for l, e, x in atoms:
                f.write("SITE %s %.4f %.4f %.4f\n" % ((l,) + x))
            for p in POINTS:
                f.write("POINT %d %d %d %s\n" % (p + (" ".join("%.9g" % maps[k][p] for k in
                                                               ("fo", "fc", "diff", "pfo", "pfc")),)))
        print(name, group, len(amp), "reflections")


if __name__ == "__main__":
    main()
