#!/usr/bin/env python3
"""Pins, for a table of propagation vectors and lattice letters, whether k and -k are
equivalent (2k a vector of the reciprocal lattice of the centred lattice), computed with
numpy: 2k must have integer components and an integer product with every centring
translation of the lattice.

    /usr/bin/python3 tools/magnetic_pcr/make_kvector_reference.py > \
        refinement/setup/tests/data/kvector_equivalence.txt

Each output line: lattice letter, the three components of k, 1 (equivalent) or 0.
"""
import itertools

import numpy as np

CENTRING = {
    "P": [],
    "A": [(0, 0.5, 0.5)],
    "B": [(0.5, 0, 0.5)],
    "C": [(0.5, 0.5, 0)],
    "I": [(0.5, 0.5, 0.5)],
    "R": [(2 / 3, 1 / 3, 1 / 3), (1 / 3, 2 / 3, 2 / 3)],
    "F": [(0, 0.5, 0.5), (0.5, 0, 0.5), (0.5, 0.5, 0)],
}
COMPONENTS = [0.0, 0.5, 1.0 / 3.0, 0.25, 0.1, 1.0, 1.5]


def integral(x):
    return np.all(np.abs(x - np.rint(x)) < 1e-4)


def main():
    for letter, cen in CENTRING.items():
        for k in itertools.product(COMPONENTS[:5], COMPONENTS[:2], COMPONENTS):
            k2 = 2.0 * np.array(k)
            ok = integral(k2) and all(integral(np.dot(k2, np.array(t))) for t in cen)
            print(letter, " ".join("%.6f" % v for v in k), 1 if ok else 0)


if __name__ == "__main__":
    main()
