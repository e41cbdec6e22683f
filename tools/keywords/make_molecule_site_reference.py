"""Reference site-symmetry constraints of molecule atoms on special positions, for the
tests of library/keywords, computed once with Debian's python3-cctbx and pinned in
library/keywords/tests/data/molecule_site_constraints.txt.

For a few space groups with orthogonal axes and a cell of each, every Wyckoff position
gives a representative site (its special operator applied to a fixed general point);
sgtbx.site_symmetry there gives site_constraints(). The tests place a Cartesian (and a
spherical) molecule atom at a * x, b * y, c * z and check that freeing its coordinates
follows these constraints. One line per position:

    hall ; a b c ; letter x y z n A(3 x n)

A, row by row: the shift of x, y, z per unit shift of each independent coordinate.

Run from the repository root:
  /usr/bin/python3 tools/keywords/make_molecule_site_reference.py
"""

from cctbx import sgtbx, uctbx

OUT = "library/keywords/tests/data/molecule_site_constraints.txt"
GENERAL = (0.1137, 0.2419, 0.3671)
GROUPS = [
    ("P m m m", (7.0, 8.0, 9.0)),
    ("C m c m", (6.0, 10.0, 7.5)),
    ("P 4/m m m", (10.0, 10.0, 5.0)),
    ("P 42/m n m", (4.6, 4.6, 3.0)),
    ("I 41/a m d", (3.8, 3.8, 9.5)),
    ("F m -3 m", (8.0, 8.0, 8.0)),
    ("I a -3 d", (12.0, 12.0, 12.0)),
]


def linear_map(all_params, n):
    """Rows x, y, z: the shift of each per unit shift of each independent parameter."""
    zero = all_params(tuple([0.0] * n))
    columns = []
    for k in range(n):
        e = [0.0] * n
        e[k] = 1.0
        v = all_params(tuple(e))
        columns.append([v[i] - zero[i] for i in range(3)])
    return [[columns[k][i] for k in range(n)] for i in range(3)]


def main():
    lines = []
    for symbol, abc in GROUPS:
        info = sgtbx.space_group_info(symbol)
        cell = uctbx.unit_cell(abc + (90, 90, 90))
        table = info.wyckoff_table()
        for w in range(table.size()):
            position = table.position(w)
            site = position.special_op() * GENERAL
            site = tuple(v - int(v // 1) for v in site)  # into 0..1
            ss = sgtbx.site_symmetry(cell, info.group(), site, 0.01, True)
            assert ss.multiplicity() == position.multiplicity(), (symbol, position.letter())
            c = ss.site_constraints()
            n = c.n_independent_params()
            a = linear_map(c.all_params, n)
            fields = [position.letter()] + ["%.6f" % v for v in site] + [str(n)]
            fields += ["%g" % round(v, 6) for r in a for v in r]
            hall = info.type().hall_symbol()
            lines.append("%s ; %s ; %s" % (hall, " ".join("%g" % v for v in abc), " ".join(fields)))
    with open(OUT, "w") as f:
        f.write("# hall ; a b c ; letter x y z n A(3 x n), from cctbx site_constraints()\n")
        f.write("\n".join(lines) + "\n")
    print(len(lines), "positions written to", OUT)


if __name__ == "__main__":
    main()
