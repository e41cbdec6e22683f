#!/usr/bin/python3
"""Reference values for the tests of the identification of groups of exact operators.

Writes, under refinement/settings/tests/data:
  settings_groups.txt     the 230 groups in their standard setting and in five other
                          settings each (three unimodular changes of basis with an origin
                          shift, a supercell and a supercell followed by a unimodular
                          change, which give non-conventional centrings): generators,
                          order, lattice points, point group and Laue class (cctbx and
                          spglib, standard setting only), cctbx's conventional centring letter and cctbx's
                          primitive basis;
  settings_rotations.txt  every rotation part of the 230 standard groups with cctbx's
                          rotation type, eigenvector and sense;
  magnetic_lattices.txt   pure centrings and anti-translations of the 1651 magnetic groups
                          of spglib's magnetic data base, with their BNS numbers.

Point groups are written in the naming of the identification: "-42m" and "-62m" as
"-4m2" and "-6m2", the trigonal settings "312"/"321", "31m"/"3m1" and "-31m"/"-3m1" as
"32", "3m" and "-3m". Run with Debian's python3-cctbx, python3-gemmi and python3-spglib:
  /usr/bin/python3 tools/settings/make_settings_fixtures.py
"""
import math
import os
import random
from fractions import Fraction

import gemmi
import numpy as np
import spglib
from cctbx import sgtbx

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "refinement", "settings", "tests", "data")

NAMES = {"-42m": "-4m2", "-62m": "-6m2", "312": "32", "321": "32", "31m": "3m", "3m1": "3m",
         "-31m": "-3m", "-3m1": "-3m"}
# Supercells that every group of a crystal system keeps, two for each system but the cubic.
SUPERCELLS = {"Cubic": ["b+c,a+c,a+b"], "Hexagonal": ["a,b,2c", "2a+b,-a+b,c"],
              "Trigonal": ["a,b,2c", "2a+b,-a+b,c"]}
OTHER_SUPERCELLS = ["a,b,2c", "a-b,a+b,c"]


def name(pg):
    pg = pg.strip()
    return NAMES.get(pg, pg)


def frac_text(f):
    f = Fraction(f)
    return str(f.numerator) if f.denominator == 1 else "%d/%d" % (f.numerator, f.denominator)


def random_unimodular(rng):
    """A random integer matrix of determinant +1 with small elements."""
    while True:
        m = np.identity(3, dtype=int)
        for _ in range(4):
            i, j = rng.sample(range(3), 2)
            e = np.identity(3, dtype=int)
            e[i, j] = rng.choice([-1, 1])
            m = m @ e
        p = rng.choice([(0, 1, 2), (1, 2, 0), (2, 0, 1)])
        m = m[:, list(p)]
        if round(np.linalg.det(m)) == 1 and np.abs(m).max() <= 2:
            return m


def shifted(abc, shift):
    """The change of basis abc followed by an origin shift of the coordinates."""
    cb = sgtbx.change_of_basis_op(abc)
    if any(shift):
        xyz = ",".join("%s+%s" % (axis, frac_text(x)) if x else axis for axis, x in zip("xyz", shift))
        cb = sgtbx.change_of_basis_op(xyz) * cb
    return cb


def abc_of(m):
    cols = []
    for j in range(3):
        terms = ""
        for i, axis in enumerate("abc"):
            c = int(m[i, j])
            if c == 0:
                continue
            terms += ("+" if c > 0 and terms else "") + ("-" if c < 0 else "") + \
                     ("" if abs(c) == 1 else str(abs(c))) + axis
        cols.append(terms)
    return ",".join(cols)


def metric_lattice(group):
    """Basis vectors (rows) of a lattice with the metric of the crystal system."""
    system = group.crystal_system()
    if system in ("Hexagonal", "Trigonal"):
        a, b, c, al, be, ga = 1.0, 1.0, 1.6, 90, 90, 120
    elif system == "Cubic":
        a, b, c, al, be, ga = 1.0, 1.0, 1.0, 90, 90, 90
    elif system == "Tetragonal":
        a, b, c, al, be, ga = 1.0, 1.0, 1.4, 90, 90, 90
    elif system == "Orthorhombic":
        a, b, c, al, be, ga = 1.0, 1.2, 1.4, 90, 90, 90
    elif system == "Monoclinic":
        a, b, c, al, be, ga = 1.0, 1.2, 1.4, 90, 103, 90
    else:
        a, b, c, al, be, ga = 1.0, 1.2, 1.4, 77, 83, 97
    al, be, ga = (math.radians(x) for x in (al, be, ga))
    cx = c * math.cos(be)
    cy = c * (math.cos(al) - math.cos(be) * math.cos(ga)) / math.sin(ga)
    cz = math.sqrt(c * c - cx * cx - cy * cy)
    return np.array([[a, 0, 0], [b * math.cos(ga), b * math.sin(ga), 0], [cx, cy, cz]])


def spglib_point_group(group, lattice):
    rots = np.array([op.r().as_double() for op in group], dtype=float).reshape(-1, 3, 3).round().astype("intc")
    trans = np.array([op.t().as_double() for op in group], dtype=float).reshape(-1, 3)
    t = spglib.get_spacegroup_type_from_symmetry(rots, trans, lattice, symprec=1e-5)
    return name(t.pointgroup_international if hasattr(t, "pointgroup_international") else t["pointgroup_international"])


def centring_symbol(v):
    return ",".join("%s+%s" % (axis, frac_text(x)) if x != 0 else axis for axis, x in zip("xyz", v))


def settings_groups(rng):
    lines = ["# number | setting | change of basis | generators | order | lattice points | point group"
             " (cctbx) | Laue class (cctbx) | point group (spglib) | centring letter (cctbx, Z when"
             " not conventional) | primitive basis (cctbx, columns)"]
    for number in range(1, 231):
        hall = gemmi.find_spacegroup_by_number(number).hall
        base = sgtbx.space_group(hall, t_den=48)
        gens = gemmi.generators_from_hall(hall)
        generators = [sgtbx.rt_mx(op.triplet()) for op in gens.sym_ops[1:]]
        lattice0 = metric_lattice(base)
        def short(cb):
            # Generator symbols are read up to 40 characters.
            return all(len(cb.apply(g).mod_positive().as_xyz().replace("*", "")) <= 40 for g in generators)

        def random_change(after):
            while True:
                shift = [Fraction(rng.randrange(0, 4), 4) for _ in range(3)]
                cb = shifted(abc_of(random_unimodular(rng)), shift) * after
                if short(cb):
                    return cb

        identity = sgtbx.change_of_basis_op("a,b,c")
        changes = [identity] + [random_change(identity) for _ in range(3)]
        choices = SUPERCELLS.get(base.crystal_system(), OTHER_SUPERCELLS)
        sup = shifted(choices[number % len(choices)], [0, 0, 0])
        changes += [sup, random_change(sup)]
        for k, cb in enumerate(changes):
            try:
                group = base.change_basis(cb)
            except RuntimeError:
                print(number, k, cb.as_abc())
                raise
            gen_symbols = [cb.apply(g).mod_positive().as_xyz().replace("*", "") for g in generators]
            gen_symbols += [centring_symbol([Fraction(str(x)) for x in str(v).split(",")])
                            for v in list(group.ltr())[1:]]
            # New basis vectors as rows: columns of C^-1 in the old basis.
            cinv = np.array(cb.c_inv().r().as_double()).reshape(3, 3)
            lattice = cinv.T @ lattice0
            # spglib's identification from operators is reliable in the standard setting only.
            spglib_pg = spglib_point_group(group, lattice) if k == 0 else "-"
            letter = group.conventional_centring_type_symbol()
            letter = "Z" if letter in ("\x00", "", " ") else letter
            prim = group.z2p_op().c_inv().r().as_rational()
            prim_cols = ";".join(",".join(frac_text(Fraction(str(prim[3 * i + j]))) for i in range(3))
                                 for j in range(3))
            lines.append(" | ".join([str(number), str(k), cb.as_abc().replace("*", ""), ";".join(gen_symbols), str(group.order_z()),
                                     str(group.n_ltr()), name(group.point_group_type()),
                                     name(group.laue_group_type()), spglib_pg, letter,
                                     prim_cols]))
    return lines


def rotations():
    lines = ["# number | rotation (x,y,z) | cctbx type | eigenvector | sense"]
    for number in range(1, 231):
        group = sgtbx.space_group(gemmi.find_spacegroup_by_number(number).hall)
        seen = set()
        for op in group:
            r = op.r()
            key = r.as_xyz()
            if key in seen:
                continue
            seen.add(key)
            info = r.info()
            lines.append(" | ".join([str(number), key, str(info.type()), ",".join(str(x) for x in info.ev()),
                                     str(info.sense())]))
    return lines


def vector_text(v):
    return ",".join(frac_text(Fraction(x).limit_denominator(12) % 1) for x in v)


def magnetic_lattices():
    lines = ["# uni number | BNS number | type | pure centrings (;) | anti-translations (;), '-' when none"]
    for uni in range(1, 1652):
        t = spglib.get_magnetic_spacegroup_type(uni)
        d = spglib.get_magnetic_symmetry_from_database(uni)
        pure, anti = [], []
        for r, tr, tim in zip(d["rotations"], d["translations"], d["time_reversals"]):
            if not (np.array(r) == np.identity(3)).all():
                continue
            v = vector_text(tr)
            if v == "0,0,0" and not tim:
                continue
            (anti if tim else pure).append(v)
        lines.append(" | ".join([str(uni), t["bns_number"], str(t["type"]), ";".join(pure) or "-",
                                 ";".join(anti) or "-"]))
    return lines


def main():
    rng = random.Random(66)
    os.makedirs(OUT, exist_ok=True)
    for file, lines in (("settings_groups.txt", settings_groups(rng)), ("settings_rotations.txt", rotations()),
                        ("magnetic_lattices.txt", magnetic_lattices())):
        with open(os.path.join(OUT, file), "w") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
