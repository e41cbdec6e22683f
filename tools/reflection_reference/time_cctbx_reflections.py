"""Times cctbx's unique reflection lists with multiplicities (miller.build_set) for the
cells of bench/bench_reflections.cpp, the peer figures of that benchmark when the C++
headers of cctbx are not at hand. Prints the best of five runs in milliseconds.

Run:  /usr/bin/python3 tools/reflection_reference/time_cctbx_reflections.py
"""

import sys
import time

from cctbx import crystal, miller

CASES = [((30, 40, 50, 90, 90, 90), "P 21 21 21"),
         ((25, 25, 25, 90, 90, 90), "F d -3 m"),
         ((40, 40, 40, 90, 90, 90), "F m -3 m")]


def main():
    for cell, symbol in CASES:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        best = None
        for _ in range(5):
            t = time.perf_counter()
            ms = miller.build_set(cs, anomalous_flag=False, d_min=0.7)
            ms.multiplicities()
            dt = (time.perf_counter() - t) * 1e3
            best = dt if best is None else min(best, dt)
        print("%-12s %8d reflections %8.1f ms" % (symbol, ms.size(), best))


if __name__ == "__main__":
    sys.exit(main())
