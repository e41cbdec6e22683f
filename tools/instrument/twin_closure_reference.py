#!/usr/bin/python3
"""Reference values of the twin-law tests of the instrument library.

Two laws, built independently with numpy:
- a threefold rotation twin given by axis and angle (TWIN_rot 1 1 1 120 and
  1 1 1 240 after TWIN_typ 4): the domain matrices by the Rodrigues formula
  of a right-handed rotation;
- a fourfold merohedral twin given by matrices (the powers of the fourfold
  about c, TWIN_typ 1).
For each law the script checks that the domains close into a group (every
product of two domain matrices is a domain matrix, every inverse too) and
prints the matrices pinned in library/instrument/tests/test_geometry_twins.cpp.
Run: /usr/bin/python3 tools/instrument/twin_closure_reference.py
"""
import itertools

import numpy as np


def rotation(axis, angle):
    k = np.asarray(axis, float)
    k /= np.linalg.norm(k)
    a = np.radians(angle)
    kx = np.array([[0, -k[2], k[1]], [k[2], 0, -k[0]], [-k[1], k[0], 0]])
    return np.cos(a) * np.eye(3) + np.sin(a) * kx + (1 - np.cos(a)) * np.outer(k, k)


def closed(domains):
    def member(m):
        return any(np.allclose(m, d, atol=1e-6) for d in domains)
    return all(member(a @ b) for a, b in itertools.product(domains, repeat=2)) and \
        all(member(np.linalg.inv(a)) for a in domains)


threefold = [np.eye(3), rotation((1, 1, 1), 120.0), rotation((1, 1, 1), 240.0)]
four = np.array([[0.0, -1.0, 0.0], [1.0, 0.0, 0.0], [0.0, 0.0, 1.0]])
fourfold = [np.linalg.matrix_power(four, p) for p in range(4)]
for name, law in (("threefold rotation twin", threefold), ("fourfold merohedral twin", fourfold)):
    print("%s: %d domains, closed: %s" % (name, len(law), closed(law)))
    for n, m in enumerate(law, 1):
        print("  domain %d: %s" % (n, " ".join("%.6f" % v for v in m.ravel())))
