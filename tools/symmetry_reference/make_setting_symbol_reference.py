#!/usr/bin/python3
"""Hermann-Mauguin symbols of settings as cctbx writes and reads them, and the operators
that cctbx sgtbx builds from each, for the tests of the space-group builder.

    make_setting_symbol_reference.py > library/symmetry/tests/data/setting_symbols.txt

The symbols are
  - a tabulated symbol followed by the change of basis of another setting in brackets, as
    cctbx's space_group_info writes that setting: the new axes and origin in the old ones
    ('P 42/n m c :2 (c+1/2,a,b-5/12)') or, when shorter, the new coordinates of a point in
    the old ones ('P b a n :2 (x,z,x-y)'); for every setting with two origins and a group
    of each crystal family, in a permuted cell with its origin moved and in a cell of other
    axes of the same volume;
  - the symbols with the double glide e that cctbx reads ("B b e b", "C m m e :1");
each as
    symbol SYMBOL
    operators N
    <every operator of the group, in increasing order of their texts>
"""
import random

from cctbx import sgtbx

GROUPS = ["P 1 21/c 1", "C 1 2/c 1", "P n m a", "C m c m", "I 41/a m d :2", "P 63/m m c", "R -3 m :H",
          "F m -3 m", "I a -3 d", "P 4/m m m", "P -4 21 m", "I -4 m 2", "P -6 2 c", "R 3 c :R"]
PERMUTATIONS = ["b,c,a", "c,a,b", "-b,a,c", "-c,b,a", "-a,c,b"]
OTHER_AXES = ["a+b,b,c", "a,b+c,c", "a-c,b,c", "a,a+b,c"]
DOUBLE_GLIDES = ["A e m 2", "B m e 2", "C m 2 e", "C e 2 m", "B e 2 m", "A e 2 m",
                 "A e a 2", "B b e 2", "C c 2 e", "C e 2 a", "B e 2 b", "A e 2 a",
                 "C m c e", "C c m e", "A e m a", "A e a m", "B b e m", "B m e b",
                 "C m m e", "A e m m", "B m e m", "C c c e", "A e a a", "B b e b"]


def text(op):
    return str(op).replace("*", "")


def block(symbol):
    ops = sorted(text(op) for op in sgtbx.space_group_info(symbol).group().all_ops())
    return [f"symbol {symbol}", f"operators {len(ops)}"] + ops


def main():
    rng = random.Random(201)
    symbols = []
    settings = [s.universal_hermann_mauguin() for s in sgtbx.space_group_symbol_iterator()
                if s.extension() == "2"] + GROUPS
    for setting in settings:
        info = sgtbx.space_group_info(setting)
        origin = ",".join("%s+%d/12" % (x, rng.randrange(12)) for x in "xyz")
        shifted = sgtbx.change_of_basis_op(origin) * sgtbx.change_of_basis_op(rng.choice(PERMUTATIONS))
        for cb in (shifted, sgtbx.change_of_basis_op(rng.choice(OTHER_AXES))):
            name = str(info.change_basis(cb))
            if "(" in name and name not in symbols:
                symbols.append(name)
    for base in DOUBLE_GLIDES:
        for suffix in ("", " :1", " :2"):
            try:
                info = sgtbx.space_group_info(base + suffix)
            except RuntimeError:
                continue
            if suffix and ":" not in str(info):
                continue
            symbols.append(base + suffix)
    out = ["# Made by tools/symmetry_reference/make_setting_symbol_reference.py (cctbx sgtbx); do not edit."]
    for symbol in symbols:
        out += block(symbol)
    print("\n".join(out))


if __name__ == "__main__":
    main()
