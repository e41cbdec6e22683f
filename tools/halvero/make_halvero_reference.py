#!/usr/bin/env python3
"""Pins the reference values that halvero's tests compare with, from python3-cctbx, with
python3-gemmi as a second opinion on the operators and the systematic absences (gemmi has
no Wyckoff tables).

    /usr/bin/python3 tools/halvero/make_halvero_reference.py [output]

The default output is programs/halvero/tests/data/halvero_reference.txt. Lines of fields
separated by tabs; "typed" is the text of the group field, "setting" that of the setting
field (matrix part: the new axes in the old ones; origin part: the new origin in old
coordinates, so that x(new) = P^-1 (x(old) - origin) with P the matrix whose columns are
the new axes):

  group    typed  setting  cctbx symbol  number  operators  centring vectors
    every operator of the group in that setting ("x,y,z" texts joined by ";"; gemmi must
    find the same set, modulo lattice translations, for the standard settings) and the
    non-zero centring vectors ("x y z" joined by ";", "-" when none).
  wyckoff  typed  letter  multiplicity  representative  orbit
    each special position of the standard setting: its representative evaluated at
    x = 0.0713, y = 0.1931, z = 0.3047 and the whole orbit of that point, centring
    included ("x y z" with 6 decimals, joined by ";").
  absent   typed  reflections
    every (h k l) with |h|, |k|, |l| <= 5 that the group makes systematically absent
    (cctbx and gemmi must agree), joined by ";".
  orbit    typed  x y z  positions
    cctbx's equivalent positions of a site (sym_equiv_sites of its site symmetry),
    reduced to [0,1), joined by ";".
"""
import os
import sys
from fractions import Fraction

import numpy as np
import gemmi
from cctbx import crystal, sgtbx

SAMPLE = (0.0713, 0.1931, 0.3047)
GROUPS = [("136", None), ("P 4_2/mnm", "P 42/m n m"), ("-P 4n 2n", "P 42/m n m"), ("62", None),
          ("227", None), ("14", None), ("-P 2ybc", "P 1 21/c 1"), ("167", None), ("194", None),
          ("229", None), ("C 2/c", None), ("141", None), ("P m 3 m", "P m -3 m"), ("221", None)]
SETTINGS = [("P n m a", "b,c,a;0,0,0"), ("P 21/c", "a,b,c;0,1/4,0"), ("136", "a-b,a+b,c;0,0,0"),
            ("F m -3 m", "b/2+c/2,a/2+c/2,a/2+b/2;0,0,0"), ("R -3 c", "a,b,c;0,0,1/4"),
            ("P 42/m n m", "a,b,c;0,0,0"), ("I 41/a m d", "a,b,c;0,0,0")]
# How cctbx is told the texts that it would read otherwise.
CCTBX_NAMES = {"P 4_2/mnm": "P 42/m n m", "-P 4n 2n": "Hall: -P 4n 2n", "-P 2ybc": "Hall: -P 2ybc",
               "P m 3 m": "P m -3 m"}
ORBITS = [("136", (0.3, 0.3, 0.0)), ("136", (0.1, 0.2, 0.3)), ("62", (0.1, 0.25, 0.3)),
          ("227", (0.125, 0.125, 0.125)), ("167", (0.0, 0.0, 0.25)), ("14", (0.1, 0.2, 0.3))]


def cctbx_info(typed):
    """The group as halvero reads the text: a number, a Hall or a Hermann-Mauguin symbol."""
    return sgtbx.space_group_info(CCTBX_NAMES.get(typed, typed))


def reduce(v):
    r = np.mod(np.round(np.asarray(v, dtype=float), 9), 1.0)
    r[np.isclose(r, 1.0, atol=1e-7)] = 0.0
    return r


def fraction_text(value):
    f = Fraction(value).limit_denominator(48)
    return str(f)


def setting_cb_op(setting):
    """cctbx's change of basis for a setting text: x(new) = P^-1 (x(old) - origin)."""
    matrix, origin = setting.split(";")
    rows = []
    for part in matrix.split(","):
        expr = part.replace("a", "*A").replace("b", "*B").replace("c", "*C")
        expr = expr.replace("+*", "+1*").replace("-*", "-1*").replace("/2*", "/2*")
        if expr.startswith("*"):
            expr = "1" + expr
        vals = {"A": np.array([1, 0, 0]), "B": np.array([0, 1, 0]), "C": np.array([0, 0, 1])}
        rows.append(eval(expr, {"__builtins__": {}}, {k: v.astype(object) for k, v in vals.items()}))
    P = np.array([[Fraction(x) for x in r] for r in rows], dtype=object).T  # columns: new axes
    o = [Fraction(x) for x in origin.split(",")]
    det = Fraction(1)
    Pinv = np.array(sympy_inverse(P), dtype=object)
    shift = -Pinv.dot(np.array(o, dtype=object))
    parts = []
    for i in range(3):
        s = ""
        for j, name in enumerate("xyz"):
            c = Pinv[i][j]
            if c == 0:
                continue
            sign = "-" if c < 0 else ("+" if s else "")
            mag = abs(c)
            s += sign + ("" if mag == 1 else f"{mag}*") + name
        if shift[i] != 0:
            s += ("+" if shift[i] > 0 else "-") + str(abs(shift[i]))
        parts.append(s)
    del det
    return sgtbx.change_of_basis_op(",".join(parts))


def sympy_inverse(m):
    """Exact inverse of a 3x3 matrix of Fractions."""
    a = [[Fraction(x) for x in row] for row in m]
    det = (a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]))
    cof = [[(a[(j + 1) % 3][(i + 1) % 3] * a[(j + 2) % 3][(i + 2) % 3] -
             a[(j + 1) % 3][(i + 2) % 3] * a[(j + 2) % 3][(i + 1) % 3]) / det for j in range(3)] for i in range(3)]
    return cof


def op_set(ops):
    return {(tuple(o.r().as_double()), tuple(np.round(reduce(o.t().as_double()) * 48).astype(int) % 48)) for o in ops}


def gemmi_check(typed, sgi):
    g = gemmi.find_spacegroup_by_name(sgi.type().lookup_symbol())
    if g is None:
        g = gemmi.symops_from_hall(sgi.type().hall_symbol())
        ops = g
    else:
        ops = g.operations()
    theirs = set()
    for op in ops:
        r = tuple(float(x) / op.DEN for row in op.rot for x in row)
        t = tuple(int(round(float(x) / op.DEN * 48)) % 48 for x in op.tran)
        theirs.add((r, t))
    if theirs != op_set(sgi.group().all_ops()):
        sys.exit(f"{typed}: cctbx and gemmi disagree on the operators")
    return ops


def group_line(typed, setting):
    sgi = cctbx_info(typed)
    if setting and setting != "a,b,c;0,0,0":
        sgi = sgi.change_basis(setting_cb_op(setting))
    else:
        gemmi_check(typed, sgi)
    g = sgi.group()
    texts = [o.as_xyz() for o in g.all_ops()]
    centring = [" ".join(fraction_text(x) for x in reduce(t.as_double())) for t in list(g.ltr())[1:]]
    return "\t".join(["group", typed, setting or "a,b,c;0,0,0", str(sgi), str(sgi.type().number()),
                      ";".join(texts), ";".join(centring) or "-"])


def wyckoff_lines(typed):
    sgi = cctbx_info(typed)
    table = sgi.wyckoff_table()
    uc = sgi.any_compatible_unit_cell(volume=1000)
    lines = []
    for i in range(1, table.size()):  # position 0 is the general one; the highest letter first
        p = table.position(i)
        rep = sgtbx.rt_mx(str(p.special_op_simplified()), t_den=144)
        point = rep * SAMPLE
        ss = sgtbx.site_symmetry(uc, sgi.group(), point, min_distance_sym_equiv=0.01)
        orbit = sgtbx.sym_equiv_sites(ss).coordinates()
        if len(orbit) != p.multiplicity():
            sys.exit(f"{typed}: the orbit of {p.letter()} has {len(orbit)} points, not {p.multiplicity()}")
        lines.append("\t".join(["wyckoff", typed, p.letter(), str(p.multiplicity()), rep.as_xyz(),
                                ";".join(" ".join(f"{v:.6f}" for v in reduce(c)) for c in orbit)]))
    return lines


def absent_line(typed):
    sgi = cctbx_info(typed)
    g = sgi.group()
    gem = gemmi.GroupOps([gemmi.Op(o.as_xyz()) for o in g.all_ops()])
    absent = []
    r = range(-5, 6)
    for h in r:
        for k in r:
            for l in r:
                a = g.is_sys_absent((h, k, l))
                if a != gem.is_systematically_absent([h, k, l]):
                    sys.exit(f"{typed}: cctbx and gemmi disagree on ({h} {k} {l})")
                if a:
                    absent.append(f"{h} {k} {l}")
    return "\t".join(["absent", typed, ";".join(absent)])


def orbit_line(typed, site):
    sgi = cctbx_info(typed)
    uc = sgi.any_compatible_unit_cell(volume=1000)
    ss = sgtbx.site_symmetry(uc, sgi.group(), site, min_distance_sym_equiv=0.01)
    orbit = sgtbx.sym_equiv_sites(ss).coordinates()
    return "\t".join(["orbit", typed, " ".join(f"{v:g}" for v in site),
                      ";".join(" ".join(f"{v:.6f}" for v in reduce(c)) for c in orbit)])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "programs", "halvero", "tests", "data", "halvero_reference.txt")
    lines = []
    for typed, expected in GROUPS:
        sgi = cctbx_info(typed)
        if expected and sgi.type().lookup_symbol() != expected:
            sys.exit(f"{typed}: read by cctbx as {sgi.type().lookup_symbol()}, not {expected}")
        lines.append(group_line(typed, None))
        lines += wyckoff_lines(typed)
        lines.append(absent_line(typed))
    for typed, setting in SETTINGS:
        lines.append(group_line(typed, setting))
    for typed, site in ORBITS:
        lines.append(orbit_line(typed, site))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(lines)} lines written to {out}")


if __name__ == "__main__":
    main()
