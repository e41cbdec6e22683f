#!/usr/bin/python3
"""Little co-groups of propagation vectors from cctbx's space-group operators.

For each (space group, k) the rotations R of the group's operators (one per coset of the
lattice translations, centring vectors included) with k R - k a vector of the reciprocal
lattice of the centred lattice, printed as C++ table rows for the tests of tessivar's
little-group driver: the symbol, k, and the sorted rotations as 9 integers each.
Run with Debian's python3 and python3-cctbx.
"""
from fractions import Fraction

import numpy as np
from cctbx import sgtbx

CASES = [
    ("P n m a", (0, 0, 0)),
    ("P n m a", (Fraction(1, 2), 0, 0)),
    ("P n m a", (Fraction(3, 10), 0, 0)),
    ("P n m a", (Fraction(1, 5), Fraction(3, 10), Fraction(1, 7))),
    ("I m m m", (Fraction(1, 2), 0, 0)),
    ("F m m m", (Fraction(1, 2), Fraction(1, 2), 0)),
    ("F m -3 m", (1, 0, 0)),
    ("P 4/m m m", (Fraction(1, 2), Fraction(1, 2), 0)),
    ("P 63/m m c", (Fraction(1, 3), Fraction(1, 3), 0)),
    ("I a -3 d", (1, 1, 1)),
]


def reciprocal_ok(g, centring):
    if any(abs(x - round(x)) > 1e-9 for x in g):
        return False
    return all(abs(float(np.dot(g, c)) - round(float(np.dot(g, c)))) < 1e-9 for c in centring)


def main():
    for symbol, k in CASES:
        sg = sgtbx.space_group_info(symbol).group()
        centring = [np.array([float(x) for x in t.as_double()]) for t in sg.ltr()]
        kv = np.array([float(x) for x in k])
        rots = set()
        for op in sg.smx():
            r = np.array(op.r().as_double()).reshape(3, 3)
            g = kv @ r - kv
            if reciprocal_ok(g, centring):
                rots.add(tuple(int(round(x)) for x in r.flatten()))
            if sg.is_centric():
                r2 = -r
                g2 = kv @ r2 - kv
                if reciprocal_ok(g2, centring):
                    rots.add(tuple(int(round(x)) for x in r2.flatten()))
        ks = ", ".join(f"{float(x):#.7g}f" for x in k)
        body = ", ".join("{" + ",".join(str(v) for v in r) + "}" for r in sorted(rots))
        print(f'    {{"{symbol}", {{{ks}}}, {{{body}}}}},')


if __name__ == "__main__":
    main()
