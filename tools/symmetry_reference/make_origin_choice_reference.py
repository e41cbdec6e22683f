"""The operators of both origin choices of the 24 space groups that have two, from
Debian's python3-cctbx (sgtbx), pinned in library/symmetry/tests/data/origin_choices_cctbx.txt.

One line per group and choice:

    number choice hash symbol

`symbol` is sgtbx's Hermann-Mauguin symbol with its suffix ("F d -3 m :1"); `hash` is the
FNV-1a 64-bit hash of the canonical operator list, as in make_settings_reference.py.

Run from the repository root:  /usr/bin/python3 tools/symmetry_reference/make_origin_choice_reference.py
"""

import os
import sys

from cctbx import sgtbx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_settings_reference import canonical_ops, fnv1a64

OUT = "library/symmetry/tests/data/origin_choices_cctbx.txt"
TWO_ORIGINS = [48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138, 141, 142,
               201, 203, 222, 224, 227, 228]


def main():
    out = ["# number choice hash symbol"]
    for number in TWO_ORIGINS:
        hashes = set()
        for choice in (1, 2):
            info = sgtbx.space_group_info("%d:%d" % (number, choice))
            symbol = info.type().lookup_symbol()
            assert symbol.endswith(":%d" % choice), symbol
            h = "%016x" % fnv1a64(canonical_ops(info.group()))
            hashes.add(h)
            out.append("%d %d %s %s" % (number, choice, h, symbol))
        assert len(hashes) == 2, number
    open(OUT, "w").write("\n".join(out) + "\n")
    print("wrote", len(out) - 1, "lines to", OUT)


if __name__ == "__main__":
    sys.exit(main())
