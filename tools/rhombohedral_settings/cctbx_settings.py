#!/usr/bin/python3
"""The settings of the rhombohedral groups on hexagonal axes whose centring is not the
conventional obverse one, as cctbx's sgtbx makes them, pinned for the tests of the group
builder from generators.

Each group of the seven rhombohedral types in its hexagonal setting is changed by four bases
that keep the c axis and the hexagonal metric (a,b,c; a,-b,c; -a,b,c; -b,-a,-c): the centring
becomes the obverse (2/3,1/3,1/3), the reverse (1/3,2/3,1/3) or one of the two of a 60 degree
cell, (2/3,2/3,1/3) and (1/3,1/3,1/3). sgtbx tells which of these are groups; all are.

Per setting, one block:
  setting SYMBOL | BASIS
  order N                          (operators in the conventional cell, centring included)
  generators K, then K lines       (a user's list: the centring translation, then the
                                    operators of sgtbx's representative list but the identity)
  products K, then K lines         (a list without the centring translation: the first
                                    three-fold moved by it, the rest as above; for a centric
                                    group only that three-fold and the inversion at the origin;
                                    written only when sgtbx's group of the list is the same)
  operators N, then N lines        (every operator, translations in [0,1))
  end
Then the lists that are no group on their lattice: a three-fold with a centring that it does
not keep generates further translations (sgtbx's closure of the two has 9 lattice points):
  refused CENTRING | THREEFOLD | ORDER LATTICE_POINTS

Usage: /usr/bin/python3 tools/rhombohedral_settings/cctbx_settings.py OUT
       (OUT library/symmetry/tests/data/rhombohedral_settings.txt)
"""
import sys

from cctbx import sgtbx

SYMBOLS = ("R 3 :H", "R -3 :H", "R 3 2 :H", "R 3 m :H", "R 3 c :H", "R -3 m :H", "R -3 c :H")
BASES = ("a,b,c", "a,-b,c", "-a,b,c", "-b,-a,-c")


def reduced_xyz(op):
    return op.mod_positive().as_xyz()


def closure(ops):
    group = sgtbx.space_group()
    for op in ops:
        group.expand_smx(sgtbx.rt_mx(op))
    return group


def same_group(a, b):
    return sorted(reduced_xyz(op) for op in a.all_ops()) == sorted(reduced_xyz(op) for op in b.all_ops())


def main(out):
    lines = []
    for symbol in SYMBOLS:
        for basis in BASES:
            info = sgtbx.space_group_info(symbol).change_basis(sgtbx.change_of_basis_op(basis))
            group = info.group()
            ltr = [group(i, 0, 0) for i in range(group.n_ltr())]
            smx = [group(0, 0, k) for k in range(group.n_smx())]
            generators = [reduced_xyz(ltr[1])] + [reduced_xyz(s) for s in smx[1:]]
            if group.is_centric():
                generators.append(reduced_xyz(group(0, 1, 0)))
            moved = reduced_xyz(ltr[1].multiply(smx[1]))
            products = [moved] + ([reduced_xyz(group(0, 1, 0))] if group.is_centric() else
                                  [reduced_xyz(s) for s in smx[3:]])
            operators = sorted({reduced_xyz(op) for op in group.all_ops()})
            lines.append(f"setting {symbol} | {basis}")
            lines.append(f"order {group.order_z()}")
            lines.append(f"generators {len(generators)}")
            lines.extend(generators)
            if same_group(closure(products), group):
                lines.append(f"products {len(products)}")
                lines.extend(products)
            lines.append(f"operators {len(operators)}")
            lines.extend(operators)
            lines.append("end")
    for centring in ("x+2/3,y+1/3,z+1/3", "x+1/3,y+2/3,z+1/3", "x+2/3,y+2/3,z+1/3", "x+1/3,y+1/3,z+1/3"):
        for threefold in ("-y,x-y,z", "-x-y,x,z"):
            group = closure([centring, threefold])
            if group.n_ltr() != 3:
                lines.append(f"refused {centring} | {threefold} | {group.order_z()} {group.n_ltr()}")
    with open(out, "w") as f:
        f.write("# Made by tools/rhombohedral_settings/cctbx_settings.py (cctbx sgtbx); do not edit.\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
