#!/usr/bin/env python3
"""Pins the operators of a few magnetic space groups, taken from python3-spglib's
magnetic data base, for the test of magnetic groups read from a control file.

    apt-get install python3-spglib
    /usr/bin/python3 tools/magnetic_pcr/make_shubnikov_reference.py > \
        refinement/control_file/tests/data/shubnikov_reference.txt

For each group (chosen by its BNS number) the output gives, in this order:
  "group" BNS-number
  "counts" n_reduced n_centring n_anticentring n_all
  n_reduced lines  "op"   9 rotation integers (row by row), 3 translations, time reversal
                   one operator per rotation, the one with the smallest translation
  n_centring lines "cen"  3 translations   (pure translations, time reversal +1)
  n_anti lines     "anti" 3 translations   (pure translations, time reversal -1)
  n_all lines      "all"  9 rotation integers, 3 translations in [0,1), time reversal
The test writes the first parts as the magnetic-group block of a phase and compares the
group the reader builds, as a set of operators with their time reversal, with "all".
"""
import spglib

BNS = ["9.41", "14.75", "62.446", "63.466", "129.419", "167.108", "194.268", "227.131", "221.97"]


def uni_of(bns):
    for uni in range(1, 1652):
        t = spglib.get_magnetic_spacegroup_type(uni)
        if t["bns_number"] == bns:
            return uni
    raise SystemExit("no group " + bns)


def frac(x):
    x = x % 1.0
    return 0.0 if abs(x - 1.0) < 1e-6 or abs(x) < 1e-6 else x


def group_block(bns):
    """The reduced operators (one per rotation, identity first), the centring and the
    anti-centring translations and every operator of the group, as (rotation by rows,
    translation, time reversal)."""
    s = spglib.get_magnetic_symmetry_from_database(uni_of(bns))
    ops = []
    for r, t, tr in zip(s["rotations"], s["translations"], s["time_reversals"]):
        ops.append((tuple(int(v) for v in r.flatten()), tuple(frac(v) for v in t), -1 if tr else 1))
    identity = (1, 0, 0, 0, 1, 0, 0, 0, 1)
    cen = sorted({o[1] for o in ops if o[0] == identity and o[2] == 1 and any(o[1])})
    anti = sorted({o[1] for o in ops if o[0] == identity and o[2] == -1})
    reduced = {}
    for o in sorted(ops, key=lambda o: (sum(o[1]), o[1], -o[2])):
        reduced.setdefault(o[0], o)
    red = sorted(reduced.values(), key=lambda o: (o[0] != identity, ops.index(o)))
    return red, cen, anti, ops


def print_block(red, cen, anti):
    for r, t, tr in red:
        print("op", " ".join(map(str, r)), " ".join("%.6f" % v for v in t), tr)
    for t in cen:
        print("cen", " ".join("%.6f" % v for v in t))
    for t in anti:
        print("anti", " ".join("%.6f" % v for v in t))


def main():
    for bns in BNS:
        red, cen, anti, ops = group_block(bns)
        print("group", bns)
        print("counts", len(red), len(cen), len(anti), len(ops))
        print_block(red, cen, anti)
        for r, t, tr in sorted(ops):
            print("all", " ".join(map(str, r)), " ".join("%.6f" % v for v in t), tr)


if __name__ == "__main__":
    main()
