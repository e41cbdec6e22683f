"""Reference powder reflection lists for the tests of the run set-up's reflection
generator, computed once with Debian's python3-cctbx and pinned in
refinement/setup/tests/data/powder_reflections.txt.

For each phase of the table (every crystal system and centring, origin choices,
rhombohedral and hexagonal axes, a big cell) cctbx's miller.build_set lists the unique
reflections, Friedel mates merged, between the d-spacings of a 2theta range at the
copper wavelength; sys_absent_flags() confirms that none is absent. Each reflection is
written with a canonical index (the largest of its equivalents and their negatives,
compared as triples), its multiplicity, its d-spacing and its 2theta. The upper 2theta
limit of a case is moved off any reflection, so that no reflection lies within 1e-4
(relative) of a limit.

Run from the repository root:
  /usr/bin/python3 tools/setup_reflections/make_powder_reflection_lists.py \
      > refinement/setup/tests/data/powder_reflections.txt
"""

import math
import sys

from cctbx import crystal, miller, sgtbx

LAMBDA = 1.5406
TTH_MIN = 5.0

# symbol (Hermann-Mauguin, with the setting after ":"), cell, last 2theta
CASES = [
    ("P -1", (7.1, 8.2, 9.3, 80, 95, 105), 60.0),
    ("P 1", (6.1, 7.2, 8.3, 85, 92, 101), 45.0),
    ("P 1 21/c 1", (5.5, 7.3, 9.1, 90, 104, 90), 70.0),
    ("C 1 2/c 1", (10.2, 6.1, 8.4, 90, 110, 90), 70.0),
    ("P n m a", (7.6, 5.5, 5.4, 90, 90, 90), 80.0),
    ("P n n n :1", (7.3, 8.5, 9.7, 90, 90, 90), 70.0),
    ("P n n n :2", (7.3, 8.5, 9.7, 90, 90, 90), 70.0),
    ("F d d d :1", (8.0, 9.0, 10.0, 90, 90, 90), 90.0),
    ("I b a m", (9.0, 8.0, 7.0, 90, 90, 90), 80.0),
    ("A m m 2", (5.0, 6.0, 7.0, 90, 90, 90), 90.0),
    ("P 21 21 21", (6.0, 7.0, 8.0, 90, 90, 90), 80.0),
    ("I 41/a m d :1", (6.5, 6.5, 9.1, 90, 90, 90), 100.0),
    ("I 41/a m d :2", (6.5, 6.5, 9.1, 90, 90, 90), 100.0),
    ("P 4/n b m :1", (8.1, 8.1, 5.3, 90, 90, 90), 80.0),
    ("P 4/m", (5.1, 5.1, 7.3, 90, 90, 90), 80.0),
    ("P 43 21 2", (5.1, 5.1, 7.3, 90, 90, 90), 80.0),
    ("R -3 m :H", (5.0, 5.0, 14.0, 90, 90, 120), 100.0),
    ("R -3 m :R", (5.5, 5.5, 5.5, 60, 60, 60), 100.0),
    ("R 3 c :R", (6.2, 6.2, 6.2, 55, 55, 55), 90.0),
    ("R -3 :H", (7.0, 7.0, 9.0, 90, 90, 120), 80.0),
    ("P -3 1 m", (5.2, 5.2, 6.1, 90, 90, 120), 90.0),
    ("P 3 2 1", (5.2, 5.2, 6.1, 90, 90, 120), 90.0),
    ("P -3", (6.2, 6.2, 5.1, 90, 90, 120), 90.0),
    ("P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120), 140.0),
    ("P 6/m", (7.2, 7.2, 4.2, 90, 90, 120), 90.0),
    ("P 6 2 2", (5.2, 5.2, 6.2, 90, 90, 120), 90.0),
    ("F m -3 m", (5.43, 5.43, 5.43, 90, 90, 90), 150.0),
    ("F d -3 m :1", (8.1, 8.1, 8.1, 90, 90, 90), 120.0),
    ("F d -3 m :2", (8.1, 8.1, 8.1, 90, 90, 90), 120.0),
    ("I a -3", (9.4, 9.4, 9.4, 90, 90, 90), 100.0),
    ("P m -3 n", (6.1, 6.1, 6.1, 90, 90, 90), 120.0),
    ("P 21 3", (6.3, 6.3, 6.3, 90, 90, 90), 110.0),
    ("I -4 3 d", (8.2, 8.2, 8.2, 90, 90, 90), 110.0),
    # a big cell
    ("P 21 21 21", (30.0, 40.0, 50.0, 90, 90, 90), 32.0),
]


def d_of_tth(tth):
    return LAMBDA / (2.0 * math.sin(math.radians(tth) / 2.0))


def canonical(sg, h):
    eq = miller.sym_equiv_indices(sg, h)
    best = None
    for i in range(eq.multiplicity(False)):
        k = eq(i).h()
        for v in (k, tuple(-x for x in k)):
            best = v if best is None or v > best else best
    return best


def clear_limit(cs, tth_max):
    """tth_max moved down until no reflection lies within 1e-4 (relative) of its d."""
    while True:
        d_min = d_of_tth(tth_max)
        ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min * 0.999)
        ds = ms.d_spacings().data()
        if all(abs(d - d_min) > 1e-4 * d_min for d in ds):
            return tth_max
        tth_max -= 0.01


def main():
    d_max = d_of_tth(TTH_MIN)
    for symbol, cell, tth_max in CASES:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
        tth_max = clear_limit(cs, tth_max)
        d_min = d_of_tth(tth_max)
        ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min, d_max=d_max)
        assert not any(ms.sys_absent_flags().data())
        sg = cs.space_group()
        rows = []
        for h, m, d, t in zip(ms.indices(), ms.multiplicities().data(), ms.d_spacings().data(),
                              ms.two_theta(LAMBDA, deg=True).data()):
            rows.append((canonical(sg, h), m, d, t))
        rows.sort()
        print("case %s|%s|%.4f|%.2f|%.2f|%d" % (symbol, " ".join("%g" % x for x in cell), LAMBDA, TTH_MIN,
                                                tth_max, len(rows)))
        for h, m, d, t in rows:
            print("%d %d %d %d %.6f %.5f" % (h[0], h[1], h[2], m, d, t))


if __name__ == "__main__":
    sys.exit(main())
