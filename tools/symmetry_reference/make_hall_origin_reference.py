#!/usr/bin/python3
"""Hall symbols with a change of origin in twelfths, "-P 1 (0 7 0)", and the operators that
cctbx sgtbx builds from them, for the tests of the Hall symbol interpreter.

    make_hall_origin_reference.py > library/symmetry/tests/data/hall_origin_shifts.txt

The symbols are tabulated Hall symbols without a vector of their own, taken across the
crystal systems, each followed by change-of-origin vectors whose components run over 0 to
11 with either sign (two-digit ones, symbols longer than 16 or 20 characters among them):
    hall SYMBOL
    operators N
    <every operator of the group, in increasing order of their texts>
"""
from cctbx import sgtbx

# Symbols whose vectors were once misread: a component of 6 to 11, and a symbol longer than 16 characters.
GIVEN = ["-P 1 (0 7 0)", "-P 6c 2c (11 0 0)", "-P 2ac 2n (0 0 1)"]

# Tabulated symbols (no vector of their own) on every crystal system, centred lattices,
# explicit inversions away from the origin ("-1n") among them.
SYMBOLS = [
    "P 1", "-P 1", "P 2y", "P 2yb", "-P 2ybc", "C 2y", "-C 2yc", "P -2yc", "-I 2ya",
    "P 2 2ab", "P 2ac 2ab", "-P 2ac 2n", "P 2c -2ac", "-C 2c 2", "C 2 -2", "-F 2 2", "F 2 -2d",
    "-F 2uv 2vw", "I 2 2", "-I 2b 2c", "P 2 2 -1n", "P 2 2 -1ab", "-P 2ab 2bc",
    "P 4", "P 4w", "-P 4a", "I 4bw", "-I 4ad", "P 4 2", "-P 4a 2bc", "P 4n 2n -1n", "-I 4bd 2",
    "P 4ab 2ab -1ab", "I -4 2", "P 31", "-P 3", "R 3", "-R 3", "P 32 2\"", "-R 3 2\"c", "P 6",
    "P 65", "-P 6c", "-P 6c 2c", "P 6c -2c", "P -6c 2", "P 2 2 3", "-P 2 2 3", "-P 4n 2 3",
    "F 4d 2 3", "-F 4vw 2vw 3", "-F 4ud 2vw 3", "-I 4bd 2c 3", "I 4bd 2c 3", "P 4n 2 3 -1n",
]

# Change-of-origin vectors in twelfths: every component from 0 to 11, with either sign.
VECTORS = [
    (0, 7, 0), (11, 0, 0), (0, 0, 1), (6, 0, 0), (0, 8, -9), (-7, 3, 10), (1, 2, 3), (5, -11, 6),
    (9, 9, 9), (-6, -6, -6), (0, 0, -1), (4, -10, 8), (-3, 11, -2), (10, -5, 7), (-8, 0, 6),
]


def text(op):
    return str(op).replace("*", "")


def vector_text(v):
    return "(" + " ".join(str(c) for c in v) + ")"


def block(symbol):
    ops = sorted(text(op) for op in sgtbx.space_group(symbol).all_ops())
    return [f"hall {symbol}", f"operators {len(ops)}"] + ops


def main():
    out = ["# Made by tools/symmetry_reference/make_hall_origin_reference.py (cctbx sgtbx); do not edit."]
    cases = list(GIVEN)
    for i, symbol in enumerate(SYMBOLS):
        for k in (i, i + 4):
            cases.append(symbol + " " + vector_text(VECTORS[k % len(VECTORS)]))
    for symbol in cases:
        out += block(symbol)
    print("\n".join(out))


if __name__ == "__main__":
    main()
