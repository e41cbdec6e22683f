#!/usr/bin/python3
"""Independent recomputation, with numpy in single precision, of the summed and normalised
patterns that obtaris writes for synthetic position-sensitive-detector numors (the Belsk
layout: one frame of 400 cells from 5 degrees in steps of 0.1). Writes the pinned points to
programs/obtaris/tests/data/sums.txt.

Numor i (from 0): count(i, j) = ((11 j + 23 i) mod 53) * 3 + 20 + ((i + 1) j mod 7), monitor
10000 + 731 i, counting time 60 + 7 i. A group's pattern is the cell-by-cell sum of its
numors; normalised to a monitor M it is multiplied by M / (sum of their monitors), to a time T
by T / (sum of their counting times); its standard deviation is the square root of the sum
times the same factor."""
import os
import sys

import numpy as np

f32 = np.float32
CELLS = 400


def counts(i):
    j = np.arange(CELLS)
    return (((11 * j + 23 * i) % 53) * 3 + 20 + ((i + 1) * j) % 7).astype(f32)


def monitor(i):
    return f32(10000 + 731 * i)


def time(i):
    return f32(60 + 7 * i)


def group(members, norm, to_time):
    total = np.zeros(CELLS, dtype=f32)
    base = f32(0)
    for i in members:
        total = (total + counts(i)).astype(f32)
        base = f32(base + (time(i) if to_time else monitor(i)))
    f = f32(f32(norm) / base)
    x = np.array([f32(5.0) + f32(0.1) * f32(j) for j in range(CELLS)], dtype=f32)
    return x, (total * f).astype(f32), np.sqrt((total * f * f).astype(f32)).astype(f32)


CASES = {
    # -add N 3 over seven numors, normalised to a monitor of 10000: numors 1-3 and 4-6.
    "blocks_monitor": ([[0, 1, 2], [3, 4, 5]], 10000.0, False),
    # One file per numor normalised to 60 s: the first and the last of seven.
    "single_time": ([[0], [6]], 60.0, True),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "..", "programs", "obtaris", "tests", "data", "sums.txt")
    with open(out, "w") as f:
        f.write("# pinned by tools/obtaris/sum_oracle.py: case file point x y sigma\n")
        for name, (groups, norm, to_time) in CASES.items():
            for g, members in enumerate(groups):
                x, y, s = group(members, norm, to_time)
                for j in range(0, CELLS, 3):
                    f.write("%s %d %d %.5f %.5f %.5f\n" % (name, g + 1, j + 1, x[j], y[j], s[j]))


if __name__ == "__main__":
    main()
