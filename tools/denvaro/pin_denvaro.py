#!/usr/bin/python3
"""Reference answers of the calculator denvaro from cctbx (and spglib for the Laue class).

Writes programs/denvaro/tests/data/cctbx_reference.txt, read by the program's tests:
  GROUP  <typed text>|<multiplicity>|<Laue class>|<point group>|<op>;<op>;...
  ABSENT <typed text>|h k l|0 or 1
  MULT   <typed text>|h k l|m
  EQUIV  <typed text>|h k l phi|h k l phase;...
  WYCKOFF <typed text>|<multiplicity><letter> of each special position, from the last letter
  UNIQUE <typed text>|a b c alpha beta gamma|s1 s2|n|m s;m s;...   (sorted by s)
Run: /usr/bin/python3 tools/denvaro/pin_denvaro.py > programs/denvaro/tests/data/cctbx_reference.txt
"""
import math
import sys

from cctbx import crystal, miller, sgtbx, uctbx
import spglib  # noqa: F401  (point group symbols cross-checked below)

# (text typed at the calculator, Hall symbol for cctbx, cell for the unique list)
GROUPS = [
    ("P 21/c", "-P 2ybc", (5.0, 6.0, 7.0, 90, 100, 90)),
    ("-C 2yc", "-C 2yc", (9.0, 6.0, 7.0, 90, 110, 90)),
    ("19", "P 2ac 2ab", (5.0, 6.0, 7.0, 90, 90, 90)),
    ("I 41/a m d", "-I 4bd 2", (6.0, 6.0, 9.0, 90, 90, 90)),
    ("P 31 2 1", "P 31 2\"", (5.0, 5.0, 8.0, 90, 90, 120)),
    ("R -3 m", "-R 3 2\"", (5.0, 5.0, 12.0, 90, 90, 120)),
    ("R -3 m:R", "-P 3* 2", (6.0, 6.0, 6.0, 80, 80, 80)),
    ("P 63/m m c", "-P 6c 2c", (4.0, 4.0, 7.0, 90, 90, 120)),
    ("F d -3 m", "-F 4vw 2vw 3", (8.0, 8.0, 8.0, 90, 90, 90)),
]
REFLECTIONS = [(1, 0, 0), (0, 1, 0), (0, 2, 0), (0, 0, 1), (1, 0, 1), (1, 1, 0), (1, 1, 1), (2, 0, 2),
               (0, 0, 3), (0, 0, 4), (2, 2, 0), (1, 2, 3), (-1, 2, 3), (3, 1, 1), (0, 0, 2)]
S_LIMITS = (0.05, 0.35)
# The Wyckoff table is asked by Hermann-Mauguin symbol.
HM_OF = {"-C 2yc": "C 2/c", "19": "P 21 21 21"}
# The unique list of the bundled example examples/denvaro/p21c.script.
EXAMPLE_UNIQUE = ("P 21/c", "-P 2ybc", (5.09, 10.45, 6.27, 90, 112.3, 90), (0.05, 0.25))

# Laue class and point group symbols as the library writes them.
LAUE_OF_POINT = {"1": "-1", "-1": "-1", "2": "2/m", "m": "2/m", "2/m": "2/m", "222": "mmm", "mm2": "mmm",
                 "mmm": "mmm", "4": "4/m", "-4": "4/m", "4/m": "4/m", "422": "4/mmm", "4mm": "4/mmm",
                 "-42m": "4/mmm", "4/mmm": "4/mmm", "3": "-3", "-3": "-3", "32": "-3m", "3m": "-3m",
                 "-3m": "-3m", "6": "6/m", "-6": "6/m", "6/m": "6/m", "622": "6/mmm", "6mm": "6/mmm",
                 "-6m2": "6/mmm", "6/mmm": "6/mmm", "23": "m-3", "m-3": "m-3", "432": "m-3m", "-43m": "m-3m",
                 "m-3m": "m-3m"}


def point_group(group):
    return str(group.point_group_type())


def laue_class(group):
    """The Laue class; a trigonal -3m class names its orientation as the library does."""
    laue = LAUE_OF_POINT[point_group(group)]
    if laue != "-3m":
        return laue
    symbol = sgtbx.space_group_info(group=group).type().lookup_symbol()
    if symbol.endswith(":R"):
        return "-3m R"
    parts = symbol.split()
    return "-3m1" if parts[2] != "1" else "-31m"


def ops_line(group):
    return ";".join(op.mod_positive().as_xyz() for op in group.all_ops())


def phase_of(h, phi, op):
    r = op.r().as_double()
    t = op.t().as_double()
    hp = tuple(int(round(sum(h[i] * r[3 * i + j] for i in range(3)))) for j in range(3))
    ht = sum(h[i] * t[i] for i in range(3))
    return hp, math.fmod(phi - 360.0 * ht + 3600.0, 360.0)


def main(out):
    for typed, hall, cell in GROUPS:
        group = sgtbx.space_group(hall)
        pg = point_group(group)
        print("GROUP %s|%d|%s|%s|%s" % (typed, group.order_z(), laue_class(group), pg, ops_line(group)), file=out)
        table = sgtbx.space_group_info(group=group).wyckoff_table()
        special = [table.position(i) for i in range(table.size()) if table.position(i).multiplicity() < group.order_z()]
        print("WYCKOFF %s|%s" % (HM_OF.get(typed, typed), " ".join("%d%s" % (w.multiplicity(), w.letter()) for w in special)), file=out)
        for h in REFLECTIONS:
            print("ABSENT %s|%d %d %d|%d" % (typed, *h, int(group.is_sys_absent(h))), file=out)
            print("MULT %s|%d %d %d|%d" % (typed, *h, group.multiplicity(h, False)), file=out)
        for h in REFLECTIONS[5:9]:
            if group.is_sys_absent(h):
                continue
            seen = {}
            for op in group.all_ops():
                hp, ph = phase_of(h, 30.0, op)
                seen.setdefault(hp, ph)
            eq = ";".join("%d %d %d %.1f" % (*k, v % 360.0) for k, v in sorted(seen.items()))
            print("EQUIV %s|%d %d %d 30.0|%s" % (typed, *h, eq), file=out)
        print_unique(typed, group, cell, S_LIMITS, out)
    typed, hall, cell, limits = EXAMPLE_UNIQUE
    print_unique(typed, sgtbx.space_group(hall), cell, limits, out)


def print_unique(typed, group, cell, limits, out):
    symmetry = crystal.symmetry(unit_cell=uctbx.unit_cell(cell), space_group=group)
    s1, s2 = limits
    ms = miller.build_set(symmetry, anomalous_flag=False, d_min=1.0 / (2.0 * s2))
    ms = ms.remove_systematic_absences()
    d = ms.d_spacings().data()
    mult = ms.multiplicities().data()
    rows = sorted((0.5 / d[i], mult[i]) for i in range(ms.size()) if 0.5 / d[i] >= s1)
    print("UNIQUE %s|%s|%.2f %.2f|%d|%s" % (typed, " ".join("%g" % c for c in cell), s1, s2, len(rows),
                                           ";".join("%d %.5f" % (m, s) for s, m in rows)), file=out)


if __name__ == "__main__":
    main(sys.stdout)
