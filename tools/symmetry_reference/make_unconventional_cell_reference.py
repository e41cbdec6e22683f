#!/usr/bin/python3
"""Centred groups written in cells of the volume of their conventional cell but on other
axes, by cctbx sgtbx, for the tests of groups built from generators.

    make_unconventional_cell_reference.py > library/symmetry/tests/data/unconventional_cells.txt
    make_unconventional_cell_reference.py cubic_f > library/symmetry/tests/data/unconventional_f_cells.txt

For each group and basis a+b..., the group in the new basis is given by generators without
a pure translation (its centring comes from their products), with the order of the group
and its centring translations as sgtbx finds them, and whether the centring is one of a
lattice letter of the settings table (A, B, C, I, F, R on hexagonal axes, obverse or reverse,
or the two rhombohedral centrings of the cell of gamma 60 degrees) or another one:
    case NAME | BASIS
    order N
    centring letter|other T1;T2;...   (the translations in increasing order)
    generators K
    <one operator a line>
    operators N
    <every operator of the group>
    end
The second file holds the cubic F groups on axes of the same cell volume (unimodular
bases), each with two sets of generators (sgtbx's operators taken in their order and in
the reverse order), in the same blocks.
The first file begins with the operators of the symbol B b m b (No. 66, -C 2 2c (y,z,x)):
    symbol B b m b
    operators 16
    ...
"""
import sys
from fractions import Fraction

from cctbx import sgtbx

# The issue's generator sets, then the groups and the bases they are written in.
ISSUE_SETS = [
    ("issue R-3", ["-x-3*y+1/12,x+2*y+1/3,x+3*y-z+1/6", "x+3*y+3/4,-x-2*y+1/2,-x-3*y+z+1/6"]),
    ("issue R3c", ["-z,y+1/3,x+3*y-z+1/2", "x+1/2,y+1/6,x+3*y-z"]),
]
GROUPS = ["F m m m", "F d d 2", "I m m a", "I 41/a :2", "R -3 :H", "R 3 c :H", "C 1 2/c 1", "A m m 2"]
BASES = ["a,b,c", "a+b,b,c", "a,b+c,c", "a,b,a+c", "a-b,b,c", "a+b+c,b,c", "a,a+b,b+c", "b,c,a", "-b,a,c"]

# The centrings of the letters of the table, as sets of translations in twelfths.
LETTER_CENTRINGS = [
    {(0, 6, 6)}, {(6, 0, 6)}, {(6, 6, 0)}, {(6, 6, 6)},
    {(0, 6, 6), (6, 0, 6), (6, 6, 0)},
    {(8, 4, 4), (4, 8, 8)}, {(4, 8, 4), (8, 4, 8)}, {(4, 4, 8), (8, 8, 4)}, {(4, 4, 4), (8, 8, 8)},
]


def text(op):
    return str(op).replace("*", "")


def twelfths(t):
    return tuple(round(c * 12) % 12 for c in t)


def generators_of(group, reverse=False):
    """Operators of the group, none a pure translation, whose closure is the group."""
    candidates = [op for op in group.all_ops() if not op.r().is_unit_mx()]
    if reverse:
        candidates.reverse()
    chosen, built = [], sgtbx.space_group()
    for op in candidates:
        if built.order_z() == group.order_z():
            break
        trial = sgtbx.space_group(built)
        trial.expand_smx(op)
        if trial.order_z() > built.order_z():
            chosen.append(op)
            built = trial
    assert built.order_z() == group.order_z()
    return chosen


def centring_of(group):
    vectors = [twelfths(v.as_double()) for v in group.ltr()]
    return sorted(v for v in vectors if v != (0, 0, 0))


def fraction_text(t12):
    return ",".join(str(Fraction(c, 12)) for c in t12)


def block(name, basis, group, generators):
    lines = [f"case {name} | {basis}", f"order {group.order_z()}"]
    centring = centring_of(group)
    letter = set(centring) in LETTER_CENTRINGS or not centring
    lines.append("centring " + ("letter" if letter else "other " + ";".join(fraction_text(c) for c in centring)))
    lines.append(f"generators {len(generators)}")
    lines += [text(op) for op in generators]
    ops = sorted(text(op) for op in group.all_ops())
    lines.append(f"operators {len(ops)}")
    lines += ops
    lines.append("end")
    return lines


CUBIC_F_GROUPS = ["F 2 3", "F m -3", "F m -3 m", "F -4 3 m", "F d -3 m :2"]
CUBIC_F_BASES = ["a,b,c", "a+b,b,c", "a,b+c,c", "a,b,a+c", "a+b+c,b,c", "a,a+b,b+c", "-b,a,c", "a+2*b,b,c",
                 "-a,b+c,c"]


def cubic_f():
    out = ["# Made by tools/symmetry_reference/make_unconventional_cell_reference.py cubic_f (cctbx sgtbx); "
           "do not edit."]
    for symbol in CUBIC_F_GROUPS:
        info = sgtbx.space_group_info(symbol)
        for basis in CUBIC_F_BASES:
            cb = sgtbx.change_of_basis_op(basis)
            assert abs(cb.c().r().determinant()) == 1
            group = info.change_basis(cb).group()
            for order in ("", " (reversed)"):
                out += block(symbol + order, basis, group, generators_of(group, reverse=bool(order)))
    print("\n".join(out))


def main():
    if sys.argv[1:] == ["cubic_f"]:
        cubic_f()
        return
    out = ["# Made by tools/symmetry_reference/make_unconventional_cell_reference.py (cctbx sgtbx); do not edit."]
    bbmb = sgtbx.space_group_info("B b m b").group()
    ops = sorted(text(op) for op in bbmb.all_ops())
    out += ["symbol B b m b", f"operators {len(ops)}"] + ops
    for name, generators in ISSUE_SETS:
        group = sgtbx.space_group()
        for g in generators:
            group.expand_smx(sgtbx.rt_mx(g))
        out += block(name, "as given", group, [sgtbx.rt_mx(g) for g in generators])
    for symbol in GROUPS:
        info = sgtbx.space_group_info(symbol)
        for basis in BASES:
            cb = sgtbx.change_of_basis_op(basis)
            group = info.change_basis(cb).group()
            out += block(symbol, basis, group, generators_of(group))
    print("\n".join(out))


if __name__ == "__main__":
    main()
