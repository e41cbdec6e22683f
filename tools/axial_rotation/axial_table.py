#!/usr/bin/python3
"""Table of the action of the 48 rotations of m-3m on axial vectors, with and without time
reversal: the sign is det(R) times the time-reversal factor, and the text lists each row of
sign * R in the letters u, v, w. Prints the rows pinned in
refinement/export/tests/data/axial_rotation_table.txt."""
import itertools

import numpy as np


def row_text(row):
    out = ""
    for c, letter in zip(row, "uvw"):
        if c == 0:
            continue
        if c < 0:
            out += "-"
        elif out:
            out += "+"
        if abs(c) != 1:
            out += str(abs(c))
        out += letter
    return out or "0"


def main():
    for perm in itertools.permutations(range(3)):
        for signs in itertools.product((1, -1), repeat=3):
            r = np.zeros((3, 3), dtype=int)
            for i, (j, s) in enumerate(zip(perm, signs)):
                r[i, j] = s
            d = int(round(np.linalg.det(r)))
            for p in (1, -1):
                w = (p if d >= 0 else -p) * r
                text = ",".join(row_text(w[i]) for i in range(3))
                print(" ".join(str(x) for x in r.flatten()), p, text)


if __name__ == "__main__":
    main()
