"""Reference multiplicities of reflections in every tabulated setting, computed once
with Debian's python3-cctbx and pinned in library/reflections/tests/data.

For every row of the settings table (read from library/tables/spacegroup_tables_info.cpp)
the group of its Hall symbol is built by sgtbx, and cctbx's miller.set(...).multiplicities()
gives the multiplicity of each probe reflection without Friedel's law (anomalous_flag =
True) and with it (anomalous_flag = False). The probes are the reflections h, k, l in
-2..2 whose first non-zero index is positive, in the order of h, then k, then l (a
reflection and its Friedel mate always have the same multiplicity). One line per row:

    row anomalous friedel

each of the two a text of one character per probe, the character '0' + multiplicity.

Run from the repository root:
    /usr/bin/python3 tools/reflection_reference/make_multiplicity_reference.py
"""

import re
import sys

from cctbx import crystal, miller, sgtbx
from cctbx.array_family import flex

INFO = "library/tables/spacegroup_tables_info.cpp"
OUT = "library/reflections/tests/data/multiplicities_reference.txt"


def probes():
    out = []
    for h in range(-2, 3):
        for k in range(-2, 3):
            for l in range(-2, 3):
                first = next((v for v in (h, k, l) if v != 0), 0)
                if first > 0:
                    out.append((h, k, l))
    return out


def main():
    string = r'"((?:[^"\\]|\\.)*)"'
    rows = re.findall(r'\{\s*(\d+),\s*' + string + r',\s*' + string + ',', open(INFO).read())
    rows = [(n, hm.replace('\\"', '"'), hall.replace('\\"', '"')) for n, hm, hall in rows]
    assert len(rows) == 612, len(rows)
    indices = flex.miller_index(probes())
    out = ["# row anomalous friedel: '0' + multiplicity of each probe (make_multiplicity_reference.py)"]
    for k, (number, hm, hall) in enumerate(rows, start=1):
        cs = crystal.symmetry(space_group=sgtbx.space_group(hall))
        texts = []
        for anomalous in (True, False):
            m = miller.set(cs, indices, anomalous_flag=anomalous).multiplicities().data()
            texts.append("".join(chr(ord("0") + v) for v in m))
        out.append("%d %s %s" % (k, texts[0], texts[1]))
    open(OUT, "w").write("\n".join(out) + "\n")
    print("wrote", len(rows), "rows of", len(indices), "probes to", OUT)


if __name__ == "__main__":
    sys.exit(main())
