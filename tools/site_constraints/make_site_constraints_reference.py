"""Reference site-symmetry constraints for the tests of refinement/codes, computed once
with Debian's python3-cctbx (sgtbx) and pinned in refinement/codes/tests/data.

For every distinct Hall symbol of the settings table (read from
library/tables/spacegroup_tables_info.cpp: the 230 standard settings and every other
setting the table holds) the Wyckoff table of sgtbx gives each position, general one
included. Its special operator applied to a fixed general point gives a representative
site with general values of its free coordinates; sgtbx.site_symmetry at that site gives
site_constraints() and adp_constraints(). One line per position:

    row letter multiplicity x y z  n i1..in  A(3 x n)  m j1..jm  B(6 x m)  ; hall

row: the first settings-table row of the Hall symbol; n, i1..in: the independent
coordinates (0 x, 1 y, 2 z); A, row by row: the shift of x, y, z per unit shift of each
independent coordinate; m, j1..jm, B: the same for the six components of the
displacement tensor in the order 11 22 33 12 13 23 (u_star, which is beta up to a
constant factor, so the relations are those of the betas).

Run from the repository root:
  /usr/bin/python3 tools/site_constraints/make_site_constraints_reference.py
"""

import re
import sys

from cctbx import sgtbx

INFO = "library/tables/spacegroup_tables_info.cpp"
OUT = "refinement/codes/tests/data/site_constraints_reference.txt"
GENERAL = (0.1137, 0.2419, 0.3671)


def linear_map(all_params, n):
    zero = all_params(tuple([0.0] * n))
    columns = []
    for k in range(n):
        e = [0.0] * n
        e[k] = 1.0
        v = all_params(tuple(e))
        columns.append([v[i] - zero[i] for i in range(len(v))])
    rows = len(zero)
    return [[columns[k][i] for k in range(n)] for i in range(rows)]


def number(v):
    v = round(v, 6)
    if v == 0:
        v = 0.0
    return ("%.6f" % v).rstrip("0").rstrip(".")


def main():
    string = r'"((?:[^"\\]|\\.)*)"'
    rows = re.findall(r'\{\s*(\d+),\s*' + string + r',\s*' + string + ',', open(INFO).read())
    assert len(rows) == 612, len(rows)
    seen = set()
    out = ["# row letter multiplicity x y z  n i..  A(3xn)  m j..  B(6xm)  ; hall"]
    positions = 0
    for k, (_, _, hall) in enumerate(rows, start=1):
        hall = hall.replace("\\\"", "\"").strip()
        if hall in seen:
            continue
        seen.add(hall)
        g = sgtbx.space_group(hall)
        info = sgtbx.space_group_info(group=g)
        cell = info.any_compatible_unit_cell(volume=1000)
        table = info.wyckoff_table()
        for w in range(table.size()):
            pos = table.position(w)
            site = pos.special_op() * GENERAL
            site = tuple(c - int(c // 1) for c in site)
            ss = sgtbx.site_symmetry(cell, g, site, 0.01, True)
            assert ss.multiplicity() == pos.multiplicity(), (hall, pos.letter())
            sc = ss.site_constraints()
            ac = ss.adp_constraints()
            n, m = sc.n_independent_params(), ac.n_independent_params()
            a = linear_map(sc.all_params, n)
            b = linear_map(ac.all_params, m)
            fields = [str(k), pos.letter(), str(pos.multiplicity())] + [number(c) for c in site]
            fields += [str(n)] + [str(i) for i in sc.independent_indices]
            fields += [number(v) for r in a for v in r]
            fields += [str(m)] + [str(j) for j in ac.independent_indices]
            fields += [number(v) for r in b for v in r]
            out.append(" ".join(fields) + " ; " + hall)
            positions += 1
    open(OUT, "w").write("\n".join(out) + "\n")
    print("wrote", positions, "positions of", len(seen), "settings to", OUT)


if __name__ == "__main__":
    sys.exit(main())
