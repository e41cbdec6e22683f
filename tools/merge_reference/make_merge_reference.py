#!/usr/bin/python3
"""Reference merge of equivalent reflections by cctbx (miller.array.merge_equivalents).

Writes refinement/intensities/tests/data/merge_cctbx.txt: a cubic set (P m -3 m, a = 5 A)
whose reflections include the two non-equivalent families of equal d, {333} and {511}, with
observed values and sigmas, each with the index cctbx maps it to; then cctbx's merged
groups (mean, sigma, redundancy) and its R_int over the groups of two or more.

  R h k l fobs sigma stl asu_h asu_k asu_l
  G asu_h asu_k asu_l mean sigma redundancy
  RINT r_int
"""
import math
import os
import random

from cctbx import crystal, miller
from cctbx.array_family import flex

A = 5.0
FAMILIES = [(3, 3, 3), (5, 1, 1), (1, 0, 0), (2, 1, 0), (3, 2, 1), (1, 1, 0), (4, 4, 1)]


def members(h):
    # A few images of each family: permutations and sign changes, kept distinct.
    out = []
    seen = set()
    rng = random.Random(sum(h) * 7 + h[0])
    perms = [(0, 1, 2), (1, 2, 0), (2, 0, 1), (1, 0, 2), (0, 2, 1), (2, 1, 0)]
    while len(out) < 2 + rng.randrange(4):
        p = rng.choice(perms)
        s = [rng.choice((1, -1)) for _ in range(3)]
        v = tuple(s[i] * h[p[i]] for i in range(3))
        if v in seen:
            continue
        seen.add(v)
        out.append(v)
    return out


def main():
    rng = random.Random(39)
    sym = crystal.symmetry(unit_cell=(A, A, A, 90, 90, 90), space_group_symbol="P m -3 m")
    rows = []
    for fam in FAMILIES:
        base = rng.uniform(20.0, 400.0)
        for v in members(fam):
            fobs = round(base * rng.uniform(0.9, 1.1), 2)
            sig = round(rng.uniform(0.5, 3.0), 2)
            rows.append((v, fobs, sig))
    idx = flex.miller_index([r[0] for r in rows])
    ms = miller.set(sym, idx, anomalous_flag=False)
    arr = miller.array(ms, data=flex.double([r[1] for r in rows]), sigmas=flex.double([r[2] for r in rows]))
    asu = ms.map_to_asu().indices()
    merged = arr.merge_equivalents()
    m = merged.array()
    red = merged.redundancies().data()
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "refinement", "intensities", "tests", "data", "merge_cctbx.txt")
    with open(out, "w") as f:
        f.write("# cctbx miller.array.merge_equivalents, P m -3 m, a = 5 A (tools/merge_reference)\n")
        for (v, fobs, sig), a in zip(rows, asu):
            stl = math.sqrt(v[0] ** 2 + v[1] ** 2 + v[2] ** 2) / (2.0 * A)
            f.write("R %d %d %d %.2f %.2f %.6f %d %d %d\n" % (v + (fobs, sig, stl) + tuple(a)))
        for h, d, s, n in zip(m.indices(), m.data(), m.sigmas(), red):
            f.write("G %d %d %d %.6f %.6f %d\n" % (tuple(h) + (d, s, n)))
        f.write("RINT %.8f\n" % merged.r_int())


if __name__ == "__main__":
    main()
