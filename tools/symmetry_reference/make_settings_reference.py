"""Reference data for the tests of the space-group module, computed once with
Debian's python3-cctbx (sgtbx) and pinned in library/symmetry/tests/data.

For every row of the settings table (read from library/tables/spacegroup_tables_info.cpp)
the group of its Hall symbol is built by sgtbx, and one line is written:

    row number multiplicity num_lattice centric origin_centric hash wyckoff hall

where `hash` is the FNV-1a 64-bit hash (16 hex digits) of the canonical operator list:
every operator as "r00,r01,r02,r10,...,r22;t0,t1,t2" with the translation in 24ths
reduced to 0..23, the texts sorted and joined by "|". The tests compute the same hash.
`wyckoff` lists the multiplicities of the special positions, letter a first, separated
by commas ("-" when the group has none).

Run from the repository root:  /usr/bin/python3 tools/symmetry_reference/make_settings_reference.py
"""

import re
import sys

from cctbx import sgtbx

INFO = "library/tables/spacegroup_tables_info.cpp"
OUT = "library/symmetry/tests/data/settings_reference.txt"


def fnv1a64(text):
    h = 0xCBF29CE484222325
    for b in text.encode():
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


def canonical_ops(group):
    texts = []
    for op in group.all_ops():
        r = op.r().num()
        assert op.r().den() == 1
        t_num, t_den = op.t().num(), op.t().den()
        t = [((n * 24) // t_den) % 24 for n in t_num]
        assert all((n * 24) % t_den == 0 for n in t_num)
        texts.append(",".join(str(x) for x in r) + ";" + ",".join(str(x) for x in t))
    texts.sort()
    return "|".join(texts)


def main():
    string = r'"((?:[^"\\]|\\.)*)"'
    rows = re.findall(r'\{\s*(\d+),\s*' + string + r',\s*' + string + ',', open(INFO).read())
    rows = [(n, hm.replace('\\"', '"'), hall.replace('\\"', '"')) for n, hm, hall in rows]
    assert len(rows) == 612, len(rows)
    out = ["# row number multiplicity num_lattice centric origin_centric hash wyckoff hall"]
    for k, (number, hm, hall) in enumerate(rows, start=1):
        g = sgtbx.space_group(hall)
        info = sgtbx.space_group_info(group=g)
        table = info.wyckoff_table()
        # Position 0 is the general position, the others follow from the last letter to a.
        special = [str(table.position(i).multiplicity()) for i in range(table.size() - 1, 0, -1)]
        out.append("%d %d %d %d %d %d %016x %s %s" % (
            k, int(number), g.order_z(), g.n_ltr(), int(g.is_centric()), int(g.is_origin_centric()),
            fnv1a64(canonical_ops(g)), ",".join(special) or "-", hall))
        assert sgtbx.space_group_info(group=g).type().number() == int(number), (k, hall)
    open(OUT, "w").write("\n".join(out) + "\n")
    print("wrote", len(rows), "rows to", OUT)


if __name__ == "__main__":
    sys.exit(main())
