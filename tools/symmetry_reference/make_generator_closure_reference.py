#!/usr/bin/python3
"""Reference groups for the completion of typed generators, from cctbx.

For every one of the 230 space groups in the standard setting of cctbx, and for a table of
random changes of basis of random groups, this writes a set of generators and the whole
group they generate (every operator, centring translations included, translations reduced
to [0, 1)). A typed set names the lattice (but for BARE): its centring translations come
first, then operators chosen greedily until they generate the group. Four kinds of sets:

  STD   the standard setting, operators taken in the order cctbx lists them;
  MIXED the standard setting, operators taken in a seeded random order;
  BARE  the standard setting without its centring translations: operators that are not
        pure translations in a seeded random order, so that the centring comes out of
        their products;
  BASIS a random change of basis (a unimodular integer matrix with entries in -1..1 and an
        origin shift in twelfths; every fourth one the primitive cell of a centred group),
        operators taken in a seeded random order.

Line layout of library/symmetry/tests/data/generator_closure_reference.txt:
  <kind> <label>|<space-group number>|<gen>;<gen>;...|<op>;<op>;...

Run from the repository root:
  /usr/bin/python3 tools/symmetry_reference/make_generator_closure_reference.py
"""
import os
import random

from cctbx import sgtbx
from scitbx import matrix

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.join(ROOT, "library", "symmetry", "tests", "data", "generator_closure_reference.txt")


def ops_of(group):
    return [op.mod_positive() for op in group.all_ops()]


def closure_order(gens):
    g = sgtbx.space_group()
    for op in gens:
        g.expand_smx(op)
    return g.order_z()


def centring(group):
    """The centring translations of the group as typed operators, the zero one left out."""
    return [sgtbx.rt_mx(sgtbx.rot_mx(), t) for t in group.ltr() if t.num() != (0, 0, 0)]


def greedy(group, ops, typed_centring=True):
    """The centring translations (unless left out) and then those of `ops` that enlarge the
    group generated so far."""
    order = group.order_z()
    chosen = centring(group) if typed_centring else []
    for op in ops:
        if op.r().is_unit_mx():
            continue
        if closure_order(chosen) == order:
            break
        if closure_order(chosen + [op]) > closure_order(chosen):
            chosen.append(op)
    assert closure_order(chosen) == order
    return chosen


def shuffled(group, rng, typed_centring=True):
    ops = ops_of(group)
    rng.shuffle(ops)
    return greedy(group, ops, typed_centring)


def text(op):
    """The operator as typed: coefficients written before their letter (2x, not 2*x)."""
    return op.as_xyz().replace("*", "")


def line(kind, label, number, gens, group):
    assert closure_order(gens) == group.order_z()
    all_ops = sorted(text(op) for op in ops_of(group))
    return "%s %s|%d|%s|%s" % (kind, label, number, ";".join(text(g) for g in gens), ";".join(all_ops))


def random_basis(rng):
    while True:
        m = [rng.choice((-1, 0, 0, 1)) for _ in range(9)]
        if matrix.sqr(m).determinant() == 1:
            return m


def main():
    rng = random.Random(126)
    lines = []
    for number in range(1, 231):
        group = sgtbx.space_group_info(number).group()
        lines.append(line("STD", str(number), number, greedy(group, ops_of(group)), group))
        lines.append(line("MIXED", str(number), number, shuffled(group, rng), group))
        if group.n_ltr() > 1:
            lines.append(line("BARE", str(number), number, shuffled(group, rng, False), group))
    for case in range(60):
        number = rng.randint(1, 230)
        info = sgtbx.space_group_info(number)
        if case % 4 == 0 and info.group().n_ltr() > 1:
            cb = info.change_of_basis_op_to_primitive_setting()
            label = "%d-primitive" % number
        else:
            m = random_basis(rng)
            shift = [rng.randint(0, 11) for _ in range(3)]
            rt = sgtbx.rt_mx(sgtbx.rot_mx(m), sgtbx.tr_vec([s * 2 for s in shift], 24))
            cb = sgtbx.change_of_basis_op(rt)
            label = "%d-(%s)" % (number, text(cb).replace(" ", ""))
        group = info.change_basis(cb).group()
        lines.append(line("BASIS", label, number, shuffled(group, rng), group))
    with open(OUT, "w") as f:
        f.write("# Generators and the groups they generate, from cctbx "
                "(tools/symmetry_reference/make_generator_closure_reference.py)\n")
        f.write("\n".join(lines) + "\n")
    print(len(lines), "cases")


if __name__ == "__main__":
    main()
