#!/usr/bin/python3
"""Writes the small superspace data base of the tests (ssg_datafile.txt and
class+group_pos.txt, in the layout that the data-base readers take) into
refinement/superspace/tests/data/ssg_database/.

The groups are (3+1)-dimensional superspace groups typed in from their symbols
and generators as International Tables for Crystallography vol. C, chapter 9.8
(Table 9.8.3.5) gives them: a point operator R acts on x4 as x4 -> eps x4, with
eps = +1 when R q = q and -1 when R q = -q, and a symbol letter "s" puts the
translation 1/2 on x4 of its generator. The generators are closed here, modulo
the integer lattice; the list written for a group holds one operator per
rotation (translations brought into [0, 1)), its class the centring vectors.

The numbering (groups 1 to 7, classes 1 to 4) and the number labels are this
fixture's own, not those of the complete data base, which is not shipped.

Usage: /usr/bin/python3 tools/superspace/make_ssg_fixture.py [output folder]
"""
import os
import sys
from fractions import Fraction as F
from math import lcm

D = 5  # (3+1)-dimensional: 5 x 5 homogeneous matrices

# Bravais classes: number, symbol, q-vector pattern (the Class_Qmat matrix,
# rows as written), holohedry order, centring vectors (the zero vector first).
CLASSES = [
    (1, "P-1(abg)", [[1, 0, 0], [0, 1, 0], [0, 0, 1]], 2, [(0, 0, 0, 0)]),
    (2, "Pmmm(00g)", [[0, 0, 0], [0, 0, 0], [0, 0, 1]], 8, [(0, 0, 0, 0)]),
    (3, "Cmmm(00g)", [[0, 0, 0], [0, 0, 0], [0, 0, 1]], 8, [(0, 0, 0, 0), (F(1, 2), F(1, 2), 0, 0)]),
    (4, "P2/m(ab0)", [[1, 0, 0], [0, 1, 0], [0, 0, 0]], 4, [(0, 0, 0, 0)]),
]

INV = "-x1,-x2,-x3,-x4"
MX, MX_S = "-x1,x2,x3,x4", "-x1,x2,x3,x4+1/2"
MY, MY_S = "x1,-x2,x3,x4", "x1,-x2,x3,x4+1/2"
MZ_S = "x1,x2,-x3,x4+1/2"
# Groups: number, label, symbol, class, parent space group, generators. The origin is on
# the inversion centre, as in the tables.
GROUPS = [
    (1, "1.F1.1", "P1(abg)0", 1, 1, []),
    (2, "2.F1.2", "P-1(abg)0", 1, 2, [INV]),
    (3, "47.F2.1", "Pmmm(00g)000", 2, 47, [INV, MX, MY]),
    (4, "47.F2.2", "Pmmm(00g)s00", 2, 47, [INV, MX_S, MY]),
    (5, "47.F2.3", "Pmmm(00g)ss0", 2, 47, [INV, MX_S, MY_S]),
    (6, "65.F3.1", "Cmmm(00g)s00", 3, 65, [INV, MX_S, MY]),
    (7, "10.F4.1", "P2/m(ab0)0s", 4, 10, [INV, MZ_S]),
]

CLASS_SECTION_LINES = 2526
N_CLASS_POSITIONS = 322
N_GROUP_POSITIONS = 16697


def parse(symbol):
    """The 5 x 5 matrix (rows) of an operator symbol in x1..x4."""
    m = [[F(0)] * D for _ in range(D)]
    m[D - 1][D - 1] = F(1)
    for row, comp in enumerate(symbol.split(",")):
        comp = comp.replace("-", "+-")
        for term in filter(None, comp.split("+")):
            if "x" in term:
                sign = -1 if term.startswith("-") else 1
                m[row][int(term.split("x")[1]) - 1] = F(sign)
            else:
                m[row][D - 1] += F(term)
    return m


def mul(a, b):
    c = [[sum(a[i][k] * b[k][j] for k in range(D)) for j in range(D)] for i in range(D)]
    for i in range(D - 1):
        c[i][D - 1] %= 1
    return c


def key(m):
    return tuple(tuple(r) for r in m)


def close(gens):
    ident = [[F(int(i == j)) for j in range(D)] for i in range(D)]
    group = {key(ident): ident}
    frontier = [ident]
    while frontier:
        new = []
        for a in frontier:
            for g in gens:
                p = mul(a, g)
                if key(p) not in group:
                    group[key(p)] = p
                    new.append(p)
        frontier = new
    return list(group.values())


def rotation(m):
    return tuple(tuple(r[:D - 1]) for r in m[:D - 1])


def representatives(gens, centrings):
    """One operator per rotation, the first of its coset in a fixed order."""
    full = close([parse(g) for g in gens] + [translation(c) for c in centrings[1:]])
    by_rot = {}
    for m in sorted(full, key=lambda m: (rotation(m) != rotation(identity()),
                                         [-x for r in rotation(m) for x in r],
                                         [r[D - 1] for r in m])):
        by_rot.setdefault(rotation(m), m)
    reps = list(by_rot.values())
    assert len(full) == len(reps) * len(centrings), (gens, len(full))
    return reps


def identity():
    return [[F(int(i == j)) for j in range(D)] for i in range(D)]


def translation(v):
    m = identity()
    for i in range(D - 1):
        m[i][D - 1] = F(v[i])
    return m


def integers(m):
    """Column by column with the common denominator as element (D, D)."""
    den = lcm(*[x.denominator for r in m for x in r])
    cols = [[m[i][j] * den for i in range(D)] for j in range(D)]
    out = [int(x) for c in cols for x in c]
    out[-1] = den
    return out


def conditions(reps):
    """Per operator with a translation on a reflection class it fixes: its rotation block
    (D-1 x D-1, column by column) and its translation numerators with their denominator."""
    out = []
    for m in reps:
        t = [m[i][D - 1] for i in range(D - 1)]
        if all(x == 0 for x in t):
            continue
        den = lcm(*[x.denominator for x in t])
        rot = [int(m[i][j]) for j in range(D - 1) for i in range(D - 1)]
        out.append(rot + [int(x * den) for x in t] + [den])
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "refinement", "superspace", "tests", "data", "ssg_database")
    os.makedirs(out_dir, exist_ok=True)
    lines = ["Superspace groups: a small data base for the tests",
             "made by tools/superspace/make_ssg_fixture.py",
             "(3+1)-dimensional classes and groups", str(len(CLASSES))]
    class_pos = []
    for num, symbol, qmat, order, cen in CLASSES:
        class_pos.append(len(lines) + 1)
        lines.append(f"{num} 1 {order} 0 0")
        lines.append(f'"{num}" "{symbol}"')
        lines.append(" ".join(str(qmat[i][j]) for j in range(3) for i in range(3)))
        lines.append(str(len(cen)))
        vecs = []
        for v in cen:
            den = lcm(*[F(x).denominator for x in v])
            vecs.append(" ".join(str(int(F(x) * den)) for x in v) + f" {den}")
        lines.append("  ".join(vecs))
    assert len(lines) <= CLASS_SECTION_LINES
    lines += [""] * (CLASS_SECTION_LINES - len(lines))
    lines.append(str(len(GROUPS)))
    group_pos = []
    for num, label, symbol, cls, parent, gens in GROUPS:
        cen = CLASSES[cls - 1][4]
        reps = representatives(gens, cen)
        group_pos.append(len(lines) + 1)
        lines.append(f"{num} {num - GROUPS[0][0] + 1} {cls} {parent}")
        lines.append(f'"{label}" "{symbol}"')
        lines.append(str(len(reps)))
        for m in reps:
            lines.append(" ".join(str(x) for x in integers(m)))
        cond = conditions(reps)
        lines.append(str(len(cond)))
        for c in cond:
            lines.append(" ".join(str(x) for x in c))
    with open(os.path.join(out_dir, "ssg_datafile.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")

    def rows(values):
        return [" ".join(str(v) for v in values[i:i + 20]) for i in range(0, len(values), 20)]
    pos = ["Class positions in ssg_datafile.txt"]
    pos += rows(class_pos + [0] * (N_CLASS_POSITIONS - len(class_pos)))
    pos.append("Group positions in ssg_datafile.txt")
    pos += rows(group_pos + [0] * (N_GROUP_POSITIONS - len(group_pos)))
    with open(os.path.join(out_dir, "class+group_pos.txt"), "w") as f:
        f.write("\n".join(pos) + "\n")


if __name__ == "__main__":
    main()
