#!/usr/bin/env python3
"""End-to-end timing of the Fourier-map program against cctbx's fft_map, in one run.

For a P 21/c structure of 40 random light atoms the structure factors of the unique
reflections come from cctbx: to 0.6 angstrom in a 16 angstrom cell (a 64 x 64 x 64 grid)
and to 1.2 angstrom in a 32 angstrom cell (128 x 128 x 128), about 19,500 reflections
each. They are written as an instruction file and a reflection file for `fourier`
(an Fo map on the given grid, a search of ten peaks, the binary map file and the library's
grid files); then, alternately and `--repeat` times each, cctbx makes its map
(crystal_gridding, fft_map, real_map_unpadded: the expansion to P 1 and the real
transform) and `fourier` runs on the files (reading, synthesis, peak search, listing and
every output file). The medians of the wall times and of the processor times (which a
loaded machine changes less) and their ratios are printed, `fourier` on one thread and
on all of them.

Run from the project root after a release build:
    /usr/bin/python3 tools/fourier/fft_map_timing.py [--repeat 15] [--program build/release/programs/fourier/fourier]
"""
import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time

import numpy as np
from cctbx import crystal, maptbx, xray
from cctbx.array_family import flex

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CASES = {64: (16.0, 0.6), 128: (32.0, 1.2)}  # grid: cell edge, d_min


def structure(edge, rng):
    cs = crystal.symmetry(unit_cell=(edge, edge * 1.05, edge * 0.95, 90, 100, 90), space_group_symbol="P 1 21/c 1")
    scatterers = flex.xray_scatterer()
    for i in range(40):
        element = ("C", "N", "O")[i % 3]
        scatterers.append(xray.scatterer(label="%s%d" % (element, i + 1), site=tuple(rng.random(3)), u=0.02,
                                         scattering_type=element))
    return xray.structure(crystal_symmetry=cs, scatterers=scatterers)


def write_job(folder, grid, xs, fc):
    name = "p21c_%d" % grid
    amp = flex.abs(fc.data())
    phase = flex.arg(fc.data(), True)
    with open(os.path.join(folder, name + ".fou"), "w") as f:
        f.write("! Structure factors of a P 21/c structure from cctbx\n")
        f.write("    h   k   l          Fo          Fc       Phase\n")
        for (h, k, l), a, p in zip(fc.indices(), amp, phase):
            f.write("%5d%4d%4d%12.4f%12.4f%12.3f\n" % (h, k, l, a, a, p % 360.0))
    uc = xs.unit_cell().parameters()
    with open(os.path.join(folder, name + ".inp"), "w") as f:
        f.write("TITL P 21/c map of %d x %d x %d points\n" % (grid, grid, grid))
        f.write("CELL %.4f %.4f %.4f %.2f %.2f %.2f\n" % uc)
        f.write("SPGR P 1 21/c 1\n")
        for sc in xs.scatterers()[:5]:
            f.write("ATOM %s %.4f %.4f %.4f\n" % ((sc.label,) + sc.site))
        f.write("FOUR FOBS\nGRID %d %d %d\nFILE FOU %s.fou\nFILE BIN\nSCAN 10\n" % (grid, grid, grid, name))
    return name


def time_cctbx(fc, grid):
    """Wall and processor time of one map."""
    start, cpu = time.perf_counter(), time.process_time()
    cg = maptbx.crystal_gridding(unit_cell=fc.unit_cell(), space_group_info=fc.space_group_info(),
                                 pre_determined_n_real=(grid, grid, grid))
    m = fc.fft_map(crystal_gridding=cg).real_map_unpadded()
    assert m.size() == grid ** 3
    return time.perf_counter() - start, time.process_time() - cpu


def children_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def time_program(program, folder, name, threads):
    """Wall and processor time (of all its threads) of one run."""
    env = dict(os.environ, OMP_NUM_THREADS=str(threads))
    start, cpu = time.perf_counter(), children_cpu()
    subprocess.run([program, name], cwd=folder, env=env, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start, children_cpu() - cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=15)
    ap.add_argument("--program", default=os.path.join(ROOT, "build", "release", "programs", "fourier", "fourier"))
    args = ap.parse_args()
    program = os.path.abspath(args.program)
    rng = np.random.default_rng(11)
    all_threads = os.cpu_count()
    with tempfile.TemporaryDirectory() as folder:
        for grid, (edge, d_min) in CASES.items():
            xs = structure(edge, rng)
            fc = xs.structure_factors(d_min=d_min, algorithm="fft").f_calc()
            fc = fc.select(fc.indices() != (0, 0, 0))
            name = write_job(folder, grid, xs, fc)
            times = {"cctbx": [], "ours 1": [], "ours %d" % all_threads: []}
            for _ in range(args.repeat):
                times["cctbx"].append(time_cctbx(fc, grid))
                times["ours 1"].append(time_program(program, folder, name, 1))
                times["ours %d" % all_threads].append(time_program(program, folder, name, all_threads))
            for what, index in (("wall", 0), ("processor", 1)):
                med = {k: statistics.median(t[index] for t in v) * 1e3 for k, v in times.items()}
                print("%d^3, %d reflections, %s time: " % (grid, fc.size(), what) +
                      ", ".join("%s %.1f ms" % (k, v) for k, v in med.items()) +
                      "; ours/cctbx %.2f (1 thread), %.2f (%d threads)" %
                      (med["ours 1"] / med["cctbx"], med["ours %d" % all_threads] / med["cctbx"], all_threads))


if __name__ == "__main__":
    main()
