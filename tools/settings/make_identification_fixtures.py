#!/usr/bin/python3
"""Reference values for the identification of space groups and Shubnikov groups given in
any setting.

Writes, under refinement/settings/tests/data:
  identify_space_groups.txt    the 230 groups in their standard setting and in five random
                               settings (a random unimodular change of basis and a random
                               origin shift), then non-conventional centred settings of a
                               table of groups: generators, cctbx's number and change of
                               basis to the reference setting, spglib's number, Hall number
                               and transformation to the same setting;
  identify_magnetic_groups.txt the 1651 magnetic groups of spglib's data base, moved to a
                               random setting: the BNS number of the entry, the BNS number
                               that spglib finds for a magnetic crystal of the group, the
                               change of basis used, and a generating set of the operators
                               in that setting.

spglib 2.0.2 lists for its entries 282 (37.184) and 284 (37.186) operators whose unitary
subgroup is of type 36, not 37, and that its own identification gives as 275 (36.177) and
277 (36.179) in their setting (in some other settings as 282 and 284: the two entries
describe the same groups as 275 and 277). The reference is spglib's identification of a
crystal of the listed operators (three general orbits with moments) in their own setting.
Grey groups (type 2), which no crystal with moments has, are their own reference.

Changes of basis are written as new basis vectors and origin in the old basis, in the
notation "a+b,-a+b,c;1/2,0,0". Run with Debian's python3-cctbx and python3-spglib:
  /usr/bin/python3 tools/settings/make_identification_fixtures.py
"""
import math
import os
import random
from fractions import Fraction

import numpy as np
import spglib
from cctbx import sgtbx

import make_settings_fixtures as settings_fixtures
from make_settings_fixtures import frac_text, random_unimodular

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "refinement", "settings", "tests", "data")
MAX_SYMBOL = 40  # generator symbols are read up to 40 characters

# Non-conventional centred cells: (label, standard symbol, change of basis from it).
CENTRED = [
    ("A2/n", "C 1 2/c 1", "c,-b,a+c"),
    ("A2/n", "C 1 2/c 1", "-a-c,b,a"),
    ("I2/a", "C 1 2/c 1", "a+c,b,-a"),
    ("I2", "C 1 2 1", "a+c,b,-a"),
    ("Im", "C 1 m 1", "a+c,b,-a"),
    ("I2/m", "C 1 2/m 1", "a+c,b,-a"),
    ("A2/m", "C 1 2/m 1", "c,-b,a"),
    ("Bb21m", "C m c 21", "c,a,b"),
    ("C4/mmm", "P 4/m m m", "a-b,a+b,c"),
    ("C4/nmm", "P 4/n m m :2", "a-b,a+b,c"),
    ("C-4m2", "P -4 m 2", "a-b,a+b,c"),
    ("C4_2/mnm", "P 42/m n m", "a-b,a+b,c"),
    ("C4/m", "P 4/m", "a-b,a+b,c"),
    ("F4/mmm", "I 4/m m m", "a-b,a+b,c"),
    ("F4_1/ddm", "I 41/a m d :2", "a-b,a+b,c"),
    ("F4/m", "I 4/m", "a-b,a+b,c"),
    ("F-42m", "I -4 m 2", "a-b,a+b,c"),
    ("F4_122", "I 41 2 2", "a-b,a+b,c"),
    ("R3:R", "R 3 :R", "a,b,c"),
    ("R-3c:R", "R -3 c :R", "a,b,c"),
    ("R32 reverse", "R 3 2 :H", "-a,-b,c"),
    ("H-3m", "P -3 m 1", "a-b,a+2b,c"),
    ("Fmmm from Cmmm", "C m m m", "a,b,2c"),
]


def to_fraction_matrix(m):
    return [[Fraction(str(x)).limit_denominator(48) for x in row] for row in m]


def abc_text(basis, origin):
    """New basis vectors (columns of basis) and the origin, in the notation of the tests."""
    terms = []
    for j in range(3):
        t = ""
        for i, axis in enumerate("abc"):
            c = Fraction(basis[i][j])
            if c == 0:
                continue
            sign = "-" if c < 0 else ("+" if t else "")
            t += sign + ("" if abs(c) == 1 else frac_text(abs(c))) + axis
        terms.append(t)
    return ",".join(terms) + ";" + ",".join(frac_text(Fraction(x)) for x in origin)


def cb_to_basis_origin(cb):
    """Basis (columns: new vectors in the old basis) and origin of a cctbx change of basis,
    which maps old coordinates x to new ones R x + t."""
    c = cb.c()
    r = np.array([Fraction(str(x)) for x in c.r().as_rational()]).reshape(3, 3)
    t = [Fraction(str(x)) for x in c.t().as_rational()]
    rinv = inverse(r)
    origin = [-sum(rinv[i][k] * t[k] for k in range(3)) for i in range(3)]
    return rinv, origin


def inverse(m):
    m = [[Fraction(x) for x in row] for row in m]
    n = 3
    a = [row[:] + [Fraction(int(i == j)) for j in range(n)] for i, row in enumerate(m)]
    for col in range(n):
        piv = next(r for r in range(col, n) if a[r][col] != 0)
        a[col], a[piv] = a[piv], a[col]
        p = a[col][col]
        a[col] = [x / p for x in a[col]]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
    return [row[n:] for row in a]


class _System:
    """A stand-in for a cctbx group that only names its crystal system."""

    def __init__(self, name):
        self.name = name

    def crystal_system(self):
        return self.name


def metric_lattice(system):
    """Basis vectors (rows) of a lattice with the metric of the crystal system."""
    return settings_fixtures.metric_lattice(_System(system))


def standard_hall_symbols():
    """The Hall symbol of the standard setting of each number in the suite's own table of
    settings: the first row of the number, or the next one when the first names a choice."""
    import re
    rows = []
    path = os.path.join(ROOT, "library", "tables", "spacegroup_tables_info.cpp")
    for line in open(path):
        m = re.match(r'\s*\{\s*(\d+),\s*"([^"]*)",\s*"((?:[^"\\]|\\.)*)"', line)
        if m:
            rows.append((int(m.group(1)), m.group(2), m.group(3).replace('\\"', '"')))
    table = {}
    for i, (number, hm, hall) in enumerate(rows):
        if number in table:
            continue
        table[number] = rows[i + 1][2] if ":" in hm else hall
    return table


STANDARD_HALL = standard_hall_symbols()


def standard_info(number):
    return sgtbx.space_group_info(group=sgtbx.space_group(STANDARD_HALL[number], t_den=48))


def op_set(rotations, translations):
    return {(tuple(np.array(r).round().astype(int).flatten()), tuple(round((x % 1.0) * DEN) % DEN for x in t))
            for r, t in zip(rotations, translations)}


def spglib_hall_numbers():
    """spglib's Hall number of the reference setting of cctbx, for each reference Hall
    symbol: the one with the same operators."""
    by_number = {}
    for h in range(1, 531):
        by_number.setdefault(spglib.get_spacegroup_type(h)["number"], []).append(h)
    table = {}
    for number in range(1, 231):
        ref = standard_info(number).group()
        mine = op_set([op.r().as_double() for op in ref.all_ops()], [op.t().as_double() for op in ref.all_ops()])
        for h in by_number[number]:
            d = spglib.get_symmetry_from_database(h)
            if op_set(d["rotations"], d["translations"]) == mine:
                table[number] = h
                break
        assert number in table, number
    return table


def generator_symbols(group):
    """A small generating set of the operators of a cctbx group (centring included), in the
    order of its operator list, as symbols."""
    ops = []
    for op in group.all_ops():
        r = np.array(op.r().as_double()).reshape(3, 3).round().astype(int)
        t = [round(x * DEN) for x in op.mod_positive().t().as_double()]
        ops.append(MagOp(r, t, False))
    gens, order = minimal_generators(ops)
    assert order == group.order_z(), (order, group.order_z())
    return [op_symbol(g.r, [Fraction(x, DEN) for x in g.t], False)[:-2] for g in gens]


def spglib_transformation(group, lattice, hall):
    """spglib's number and its change of basis to the setting of the given Hall number,
    from a crystal of one general orbit of the group."""
    # Three general orbits of three species, so that the crystal has no symmetry beyond
    # the group's.
    positions, types = [], []
    for species, point in enumerate(((0.1273, 0.2391, 0.3617), (0.4118, 0.0714, 0.2813), (0.3331, 0.1942, 0.0573))):
        orbit = []
        for op in group.all_ops():
            p = np.array([v % 1.0 for v in op * point])
            if not any(np.allclose(((p - q) + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for q in orbit):
                orbit.append(p)
        positions += orbit
        types += [species + 1] * len(orbit)
    cell = (lattice, positions, types)
    d = spglib.get_symmetry_dataset(cell, symprec=1e-4, hall_number=hall)
    assert d is not None, (group.type().number(), spglib.get_error_message())
    p = to_fraction_matrix(d.transformation_matrix if hasattr(d, "transformation_matrix") else d["transformation_matrix"])
    o = d.origin_shift if hasattr(d, "origin_shift") else d["origin_shift"]
    o = [Fraction(str(x)).limit_denominator(48) for x in o]
    number = d.number if hasattr(d, "number") else d["number"]
    pinv = inverse(p)
    origin = [-sum(pinv[i][k] * o[k] for k in range(3)) for i in range(3)]
    return number, pinv, origin


def space_group_row(label, k, group, cb_text, lattice, halls):
    info = sgtbx.space_group_info(group=group)
    number = info.type().number()
    gens = generator_symbols(group)
    if any(len(g) > MAX_SYMBOL for g in gens):
        return None
    # cctbx's change of basis to its reference setting, followed by the change from that
    # setting to the standard setting of the suite (they differ for a few groups).
    target = standard_info(number)
    ref = target.change_of_basis_op_to_reference_setting().inverse() * info.change_of_basis_op_to_reference_setting()
    assert group.change_basis(ref) == target.group(), label
    basis, origin = cb_to_basis_origin(ref)
    s_number, s_basis, s_origin = spglib_transformation(group, lattice, halls[number])
    return " | ".join([label, str(k), cb_text, ";".join(gens) or "x,y,z", str(number), abc_text(basis, origin),
                       str(s_number), str(halls[number]), abc_text(s_basis, s_origin)])


def space_groups(rng):
    halls = spglib_hall_numbers()
    lines = ["# label | setting | change of basis from the standard setting | generators | cctbx number |"
             " cctbx change of basis to the reference setting | spglib number | spglib Hall number |"
             " spglib change of basis to the same setting"]
    for number in range(1, 231):
        base_info = standard_info(number)
        base = base_info.group()
        lattice0 = metric_lattice(base.crystal_system())
        k = 0
        while k < 6:
            if k == 0:
                cb = sgtbx.change_of_basis_op("a,b,c")
            else:
                m = random_unimodular(rng)
                shift = [Fraction(rng.randrange(0, 8), 8) for _ in range(3)]
                basis = [[Fraction(int(m[i, j])) for j in range(3)] for i in range(3)]
                cb = cb_from_basis(basis, shift)
            group = base.change_basis(cb)
            cinv = np.array(cb.c_inv().r().as_double()).reshape(3, 3)
            lattice = cinv.T @ lattice0
            basis_new, origin_new = cb_to_basis_origin(cb)
            row = space_group_row(str(number), k, group, abc_text(basis_new, origin_new), lattice, halls)
            if row is None:
                continue
            lines.append(row)
            k += 1
    for label, sym, abc in CENTRED:
        info = sgtbx.space_group_info(group=sgtbx.space_group(sgtbx.space_group_symbols(sym).hall(), t_den=48))
        cb = sgtbx.change_of_basis_op(abc)
        group = info.group().change_basis(cb)
        lattice0 = metric_lattice(info.group().crystal_system())
        if sym.endswith(":R"):
            lattice0 = rhombohedral_lattice()
        cinv = np.array(cb.c_inv().r().as_double()).reshape(3, 3)
        basis_new, origin_new = cb_to_basis_origin(cb)
        row = space_group_row(label.replace(" ", "_"), 0, group, abc_text(basis_new, origin_new), cinv.T @ lattice0, halls)
        assert row is not None, label
        lines.append(row)
    return lines


def rhombohedral_lattice():
    a, al = 1.0, math.radians(70.0)
    cx = math.cos(al)
    cy = (math.cos(al) - math.cos(al) * math.cos(al)) / math.sin(al)
    cz = math.sqrt(1 - cx * cx - cy * cy)
    return np.array([[a, 0, 0], [a * math.cos(al), a * math.sin(al), 0], [cx, cy, cz]])


def cb_from_basis(basis, origin):
    """The cctbx change of basis whose new basis vectors are the columns of basis and whose
    new origin lies at origin (old coordinates): x' = basis^-1 (x - origin)."""
    inv = inverse(basis)
    t = [-sum(inv[i][k] * origin[k] for k in range(3)) for i in range(3)]
    terms = xyz_terms(inv, t, "*")
    return sgtbx.change_of_basis_op(",".join(terms))


# ---------------------------------------------------------------------------
# Magnetic groups
# ---------------------------------------------------------------------------
DEN = 48


class MagOp:
    __slots__ = ("r", "t", "tr")

    def __init__(self, r, t, tr):
        self.r = tuple(tuple(int(x) for x in row) for row in r)
        self.t = tuple(int(x) % DEN for x in t)
        self.tr = bool(tr)

    def key(self):
        return (self.r, self.t, self.tr)

    def __mul__(self, o):
        r = tuple(tuple(sum(self.r[i][k] * o.r[k][j] for k in range(3)) for j in range(3)) for i in range(3))
        t = tuple(sum(self.r[i][k] * o.t[k] for k in range(3)) + self.t[i] for i in range(3))
        return MagOp(r, t, self.tr != o.tr)


def closure(gens):
    ident = MagOp(np.identity(3, dtype=int), (0, 0, 0), False)
    elems = {ident.key(): ident}
    frontier = [ident]
    while frontier:
        new = []
        for a in frontier:
            for g in gens:
                c = g * a
                if c.key() not in elems:
                    elems[c.key()] = c
                    new.append(c)
        frontier = new
    return elems


def minimal_generators(ops):
    chosen = []
    have = closure([])
    for op in ops:
        if op.key() in have:
            continue
        chosen.append(op)
        have = closure(chosen)
    return chosen, len(have)


def transform_op(r, t, basis, origin):
    """(basis, origin)^-1 (r, t) (basis, origin), exact."""
    inv = inverse(basis)
    r = [[Fraction(int(x)) for x in row] for row in r]
    rb = [[sum(r[i][k] * basis[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    rn = [[sum(inv[i][k] * rb[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    # translation: inv (r origin + t - origin)
    ro = [sum(r[i][k] * origin[k] for k in range(3)) + t[i] - origin[i] for i in range(3)]
    tn = [sum(inv[i][k] * ro[k] for k in range(3)) for i in range(3)]
    return rn, [x % 1 for x in tn]


def xyz_terms(m, t, multiply=""):
    """The components of the operator (m, t) in x, y, z; `multiply` between a fractional
    coefficient and its axis."""
    terms = []
    for i in range(3):
        s = ""
        for k, axis in enumerate("xyz"):
            c = m[i][k]
            if c == 0:
                continue
            s += ("-" if c < 0 else ("+" if s else "")) + ("" if abs(c) == 1 else frac_text(abs(c)) + multiply) + axis
        if t[i] != 0:
            s += ("+" if t[i] > 0 else "-") + frac_text(abs(t[i]))
        terms.append(s)
    return terms


def op_symbol(r, t, tr):
    return ",".join(xyz_terms(r, t)) + ("," + ("-1" if tr else "1"))


def system_of(number):
    for last, name in ((2, "Triclinic"), (15, "Monoclinic"), (74, "Orthorhombic"), (142, "Tetragonal"),
                       (167, "Trigonal"), (194, "Hexagonal"), (230, "Cubic")):
        if number <= last:
            return name


def identified_uni(ops, basis, origin, system):
    """spglib's magnetic group of a crystal of one general orbit with moments of the group
    of ops (standard setting) moved to the setting (basis, origin)."""
    lattice = np.array([[float(x) for x in row] for row in np.array(basis).T]) @ metric_lattice(system)
    positions, moments, types = [], [], []
    for species, (x0, m0) in enumerate((((0.1273, 0.2391, 0.3617), (0.3, 0.7, 1.1)),
                                        ((0.4118, 0.0714, 0.2813), (-0.9, 0.2, 0.5)),
                                        ((0.3331, 0.1942, 0.0573), (0.6, -1.3, 0.4)))):
        orbit = []
        for op in ops:
            rn, tn = transform_op(np.array(op.r), [Fraction(x, DEN) for x in op.t], basis, origin)
            r = np.array([[float(x) for x in row] for row in rn])
            p = (r @ np.array(x0) + np.array([float(x) for x in tn])) % 1.0
            if any(np.allclose(((p - q) + 0.5) % 1.0 - 0.5, 0, atol=1e-6) for q in orbit):
                continue
            orbit.append(p)
            # Moments are axial vectors given in Cartesian coordinates.
            cart = lattice.T @ r @ np.linalg.inv(lattice.T)
            moments.append(np.linalg.det(cart) * (cart @ np.array(m0)) * (-1 if op.tr else 1))
        positions += orbit
        types += [species + 1] * len(orbit)
    d = spglib.get_magnetic_symmetry_dataset((lattice, positions, types, np.array(moments)), symprec=1e-4)
    if d is None:
        return None
    return d["uni_number"] if isinstance(d, dict) else d.uni_number


def magnetic_groups(rng):
    lines = ["# uni number | BNS number of the entry | BNS number that spglib finds for the group |"
             " change of basis from the standard setting | generators"]
    for uni in range(1, 1652):
        t = spglib.get_magnetic_spacegroup_type(uni)
        d = spglib.get_magnetic_symmetry_from_database(uni)
        ops = [MagOp(r, [round(x * DEN) for x in tr], tim)
               for r, tr, tim in zip(d["rotations"], d["translations"], d["time_reversals"])]
        # Operators whose translations are fractions of 1/48 only.
        for op, tr in zip(ops, d["translations"]):
            assert all(abs(x * DEN - round(x * DEN)) < 1e-6 for x in tr), uni
        while True:
            if uni <= 0:
                m = np.identity(3, dtype=int)
            else:
                m = random_unimodular(rng)
            basis = [[Fraction(int(m[i, j])) for j in range(3)] for i in range(3)]
            origin = [Fraction(rng.randrange(0, 8), 8) for _ in range(3)]
            gens, order = minimal_generators(ops)
            symbols = []
            for g in gens:
                rn, tn = transform_op(np.array(g.r), [Fraction(x, DEN) for x in g.t], basis, origin)
                assert all(x.denominator == 1 for row in rn for x in row)
                symbols.append(op_symbol([[int(x) for x in row] for row in rn], tn, g.tr))
            if all(len(s) <= MAX_SYMBOL for s in symbols):
                break
        # A grey group has no crystal with moments; the entry is then its own reference.
        # Otherwise spglib identifies a crystal of the listed operators in their own setting.
        unit = [[Fraction(int(i == j)) for j in range(3)] for i in range(3)]
        found_uni = identified_uni(ops, unit, [Fraction(0)] * 3, system_of(t["number"])) if t["type"] != 2 else uni
        if found_uni is None:
            print("spglib finds no group for a crystal of entry", uni)
            found_uni = uni
        found = spglib.get_magnetic_spacegroup_type(found_uni)
        if found["uni_number"] != uni:
            print("spglib identifies entry", uni, "as", found["uni_number"])
        lines.append(" | ".join([str(uni), t["bns_number"], found["bns_number"], abc_text(basis, origin),
                                 ";".join(symbols)]))
    return lines


def main():
    rng = random.Random(90)
    os.makedirs(OUT, exist_ok=True)
    for name, lines in (("identify_space_groups.txt", space_groups(rng)),
                        ("identify_magnetic_groups.txt", magnetic_groups(rng))):
        with open(os.path.join(OUT, name), "w") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
