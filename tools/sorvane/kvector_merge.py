#!/usr/bin/python3
"""Pins cctbx's merge of satellite reflections h + k, k = (1/2, 0, 0), in P m m m.

Every operator of m m m keeps k (up to a reciprocal-lattice vector), so two satellites are
equivalent when h2 + k = (h1 + k) R. In the doubled cell (2a, b, c) the satellite h + k has the
integer indices (2 h + 1, k, l), and m m m relates them the same way: cctbx's merge_equivalents
of those indices in P m m m is the reference. Intensities are random, expanded to all
equivalents with Gaussian noise.

Run: /usr/bin/python3 tools/sorvane/kvector_merge.py
(writes programs/sorvane/tests/data/kvector_merge.txt: "obs hx hy hz I sigma" lines with the
real satellite indices, then "merged H K L mean" in doubled-cell indices and "r_int")
"""
import os
import numpy as np
from cctbx import crystal, miller
from cctbx.array_family import flex

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def main():
    rng = np.random.RandomState(4)
    ops = [np.diag(d) for d in ([1, 1, 1], [-1, -1, 1], [-1, 1, -1], [1, -1, -1])]
    obs = []
    for h in range(0, 3):
        for k in range(0, 3):
            for l in range(0, 3):
                base = np.array([h + 0.5, k, l])
                true = 50.0 + 500.0 * rng.rand()
                images = set()
                for r in ops:
                    for sign in (1, -1):
                        images.add(tuple(sign * (base @ r)))
                for v in sorted(images):
                    sigma = 0.03 * true + 1.0
                    obs.append((v, round(true + sigma * rng.normal(), 3), round(sigma, 3)))
    symmetry = crystal.symmetry(unit_cell=(10.0, 6.0, 7.0, 90, 90, 90), space_group_symbol="P m m m")
    indices = flex.miller_index([(int(round(2 * v[0])), int(round(v[1])), int(round(v[2]))) for v, _, _ in obs])
    array = miller.array(miller.set(symmetry, indices, anomalous_flag=False),
                         data=flex.double([i for _, i, _ in obs]), sigmas=flex.double([s for _, _, s in obs]))
    merged = array.merge_equivalents()
    out = os.path.join(ROOT, "programs", "sorvane", "tests", "data", "kvector_merge.txt")
    with open(out, "w") as f:
        f.write("# satellites of k = (1/2,0,0) in P m m m and cctbx's merge (tools/sorvane/kvector_merge.py)\n")
        f.write("r_int %.6f\n" % (100.0 * merged.r_int()))
        for v, i, s in obs:
            f.write("obs %.1f %.1f %.1f %.3f %.3f\n" % (v[0], v[1], v[2], i, s))
        for h, i in zip(merged.array().indices(), merged.array().data()):
            f.write("merged %d %d %d %.6f\n" % (h[0], h[1], h[2], i))


if __name__ == "__main__":
    main()
