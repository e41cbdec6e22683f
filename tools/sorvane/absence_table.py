#!/usr/bin/python3
"""Pins the systematic absences of a table of space groups, as cctbx's is_sys_absent finds
them, for every reflection of the box -4..4 (the origin left out).

Run: /usr/bin/python3 tools/sorvane/absence_table.py
(writes programs/sorvane/tests/data/absences_cctbx.txt: one line per group, the symbol,
then the absent reflections as h k l triples separated by ';')
"""
import os
from cctbx import sgtbx

GROUPS = ["P 21 21 21", "P 1 21/c 1", "C 1 2/c 1", "P n m a", "I 41/a m d", "F d -3 m", "P 63/m m c",
          "R -3 c", "P a -3", "I a -3 d", "P 42/n b c", "F d d 2"]
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def main():
    out = os.path.join(ROOT, "programs", "sorvane", "tests", "data", "absences_cctbx.txt")
    with open(out, "w") as f:
        f.write("# cctbx is_sys_absent over -4..4 (tools/sorvane/absence_table.py)\n")
        for symbol in GROUPS:
            group = sgtbx.space_group_info(symbol).group()
            absent = []
            for h in range(-4, 5):
                for k in range(-4, 5):
                    for l in range(-4, 5):
                        if (h, k, l) != (0, 0, 0) and group.is_sys_absent((h, k, l)):
                            absent.append("%d %d %d" % (h, k, l))
            f.write("%s|%s\n" % (symbol, ";".join(absent)))


if __name__ == "__main__":
    main()
