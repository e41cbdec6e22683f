#!/usr/bin/python3
"""Makes the bundled sorvane example and pins cctbx's reduction of it.

The example is pyrite (FeS2, P a -3): X-ray intensities computed by cctbx, expanded to every
equivalent of the whole sphere, with Gaussian noise, plus a few systematically absent
reflections. The reference fixture holds, for every independent reflection, cctbx's
merge_equivalents mean (weights 1/sigma^2) and the sigma of the reduction (the larger of the
weighted spread and the mean sigma, computed here with numpy from cctbx's grouping), then
R-internal (cctbx's r_int), R-weighted, and the absences as cctbx's is_sys_absent finds them.

Run: /usr/bin/python3 tools/sorvane/make_example.py   (writes examples/sorvane/pyrite.red,
examples/sorvane/pyrite.hkl and programs/sorvane/tests/data/pyrite_reference.txt)
"""
import os
import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CELL = (5.417, 5.417, 5.417, 90, 90, 90)
SYMMETRY = crystal.symmetry(unit_cell=CELL, space_group_symbol="P a -3")
WAVE = 0.71073


def structure():
    scatterers = flex.xray_scatterer([
        xray.scatterer("Fe1", site=(0.0, 0.0, 0.0), u=0.004),
        xray.scatterer("S1", site=(0.385, 0.385, 0.385), u=0.005)])
    return xray.structure(crystal_symmetry=SYMMETRY, scatterers=scatterers)


def observations():
    xs = structure()
    unique = miller.build_set(SYMMETRY, anomalous_flag=False, d_min=1.0)
    intensities = xs.structure_factors(d_min=1.0, algorithm="direct").f_calc().intensities()
    intensities = intensities.common_set(unique)
    full = intensities.generate_bijvoet_mates().expand_to_p1()
    rng = np.random.RandomState(20260)
    rows = []
    for h, i in zip(full.indices(), full.data()):
        sigma = 0.02 * i + 0.5
        rows.append((h, round(i + sigma * rng.normal(), 3), round(sigma, 3)))
    absent = [(0, 1, 0), (0, 3, 1), (0, -1, 2), (3, 0, 0)]
    for h in absent:
        rows.append((h, 0.8, 0.5))
    return rows, absent


def main():
    rows, absent = observations()
    order = np.random.RandomState(5).permutation(len(rows))
    rows = [rows[k] for k in order]
    ex = os.path.join(ROOT, "examples", "sorvane")
    with open(os.path.join(ex, "pyrite.hkl"), "w") as f:
        for h, i, s in rows:
            f.write("%4d%4d%4d %12.3f %10.3f\n" % (h[0], h[1], h[2], i, s))
    with open(os.path.join(ex, "pyrite.red"), "w") as f:
        f.write("TITLE Pyrite FeS2, X-ray intensities of all equivalents with noise\n"
                "INPFIL pyrite.hkl\nOUTFIL pyrite\n"
                "CELL 5.417 5.417 5.417 90 90 90\nWAVE %.5f\nSPGR P a -3\nHKL_T 1\n" % WAVE)

    sg = SYMMETRY.space_group()
    present = [r for r in rows if not sg.is_sys_absent(r[0])]
    found_absent = sorted(r[0] for r in rows if sg.is_sys_absent(r[0]))
    assert found_absent == sorted(absent)
    indices = flex.miller_index([r[0] for r in present])
    data = flex.double([r[1] for r in present])
    sigmas = flex.double([r[2] for r in present])
    obs = miller.array(miller.set(SYMMETRY, indices, anomalous_flag=False), data=data, sigmas=sigmas)
    merged = obs.merge_equivalents()
    mean = merged.array()
    r_int = merged.r_int()

    # The groups of cctbx: every observation mapped to the asymmetric unit.
    asu = obs.map_to_asu().indices()
    groups = {}
    for k, h in enumerate(asu):
        groups.setdefault(tuple(h), []).append(k)
    sig_of = {}
    num = den = 0.0
    for h, members in groups.items():
        i = np.array([present[k][1] for k in members])
        s = np.array([present[k][2] for k in members])
        w = (1.0 / s ** 2) / np.sum(1.0 / s ** 2)
        avg = np.sum(w * i)
        sig_of[h] = max(np.sqrt(np.sum(w * (avg - i) ** 2)), np.mean(s))
        if len(members) > 1:
            g = 1.0 / np.sum(1.0 / s ** 2)
            num += np.sum(g * (avg - i) ** 2 / s ** 2)
            den += np.sum(g * (i / s) ** 2)
    r_w = 100.0 * np.sqrt(num / max(den, 1.0))

    out = os.path.join(ROOT, "programs", "sorvane", "tests", "data", "pyrite_reference.txt")
    with open(out, "w") as f:
        f.write("# cctbx merge_equivalents of examples/sorvane/pyrite.hkl in P a -3 (tools/sorvane/make_example.py)\n")
        f.write("r_int %.6f\n" % (100.0 * r_int))
        f.write("r_weighted %.6f\n" % r_w)
        f.write("observations %d\n" % len(rows))
        for h in found_absent:
            f.write("absent %d %d %d\n" % h)
        for h, i in zip(mean.indices(), mean.data()):
            f.write("merged %d %d %d %.6f %.6f %d\n" % (h[0], h[1], h[2], i, sig_of[tuple(h)], len(groups[tuple(h)])))


if __name__ == "__main__":
    main()
