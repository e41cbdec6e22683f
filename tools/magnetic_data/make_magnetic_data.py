#!/usr/bin/env python3
"""Builds Databases/magnetic_data.txt, the text data base of the 1651 magnetic
space groups (Shubnikov groups) that library/metrics reads.

The facts (BNS and OG numbers and symbols, magnetic types, operators, lattice
translations, Wyckoff positions with their moment matrices, the BNS-OG
transformations and the two point-operator tables) are the published tables of
magnetic space groups (D. B. Litvin, Magnetic Group Tables, IUCr 2013, as
tabulated by H. T. Stokes and B. J. Campbell). They are taken from the copy
Debian's python3-pymatgen ships as an SQLite data base
(pymatgen/symmetry/symm_data_magnetic.sqlite); only that data base is read.

    apt-get install python3-pymatgen      # by hand, for this script only
    python3 tools/magnetic_data/make_magnetic_data.py [output]

The default output is Databases/magnetic_data.txt beside this tools folder.

Layout of the output, the reading steps of the library's reader in order; a
step begins on a new line and may run over several lines:
  48 lines    n "symbol" "x,y,z form" and 9 matrix integers (column order)
  24 lines    the same for the hexagonal point operators
  per group, in BNS order (the position is the group's ordering number):
    n m "BNS number" "BNS symbol" a b c "OG number" "OG symbol"
    type
    type 4 only: 9 integers of the OG-BNS matrix (column order; its rows are the BNS basis
      vectors in terms of the OG ones), 3 origin numerators, denominator
    operator count, then one line per operator: point-op, 3 numerators, denominator, time inversion
    lattice count, then one line per translation: 3 numerators, denominator
    Wyckoff count, then per site: positions, multiplicity, "letter";
      and one line per position: 3 numerators, denominator, 9 + 9 integers
    type 4 only: the OG description laid out as the operators to the sites above
A list of length 0 is an empty line (its step still takes one line).

Every fact is checked before anything is written: counts and limits, the
numbering of the point operators, the point-operator matrices against their
x,y,z forms, and the general position of every group against its operators.
"""
import os
import sqlite3
import sys
from array import array
from fractions import Fraction
from math import gcd

SOURCE = "/usr/lib/python3/dist-packages/pymatgen/symmetry/symm_data_magnetic.sqlite"

GROUPS = 1651
MAX_OPERATORS = 96
MAX_LATTICE = 6
MAX_SITES = 27
MAX_POSITIONS = 96
TYPE_COUNTS = {1: 230, 2: 230, 3: 674, 4: 517}


def fail(message):
    sys.exit("make_magnetic_data: " + message)


def quoted(text):
    return '"' + text.replace('"', '""') + '"'


def parse_xyz(text):
    """Integer matrix (rows) of an x,y,z form such as "x-y,x,z" (no translations)."""
    rows = []
    for part in text.split(","):
        row = [0, 0, 0]
        sign = 1
        for ch in part.strip():
            if ch == "+":
                sign = 1
            elif ch == "-":
                sign = -1
            elif ch in "xyz":
                row["xyz".index(ch)] += sign
                sign = 1
            else:
                fail("unexpected character in x,y,z form " + text)
        rows.append(row)
    if len(rows) != 3:
        fail("x,y,z form without three parts: " + text)
    return rows


def column_order(rows):
    """The nine elements M(1,1), M(2,1), M(3,1), M(1,2), ... of a matrix given by rows."""
    return [rows[i][j] for j in range(3) for i in range(3)]


def matrix_from_columns(v):
    """Rows of the matrix whose nine elements v are in column order."""
    return [[v[i + 3 * j] for j in range(3)] for i in range(3)]


def det3(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def point_operators(db):
    """The 48 non-hexagonal and 24 hexagonal point operators, numbered from 1."""
    tables = {0: [], 1: []}
    for idx, hexagonal, symbol, matrix, xyz in db.execute(
            "select idx, hex, symbol, matrix, string from point_operators order by hex, idx"):
        rows = parse_xyz(xyz)
        given = [int(x) for x in matrix.split(",")]
        if given != [e for r in rows for e in r]:
            fail("point operator %s: matrix %s does not match %s" % (symbol, matrix, xyz))
        if len(symbol) > 8 or len(xyz) > 10:
            fail("point operator %s: text too long for its field" % symbol)
        table = tables[hexagonal]
        if idx != len(table):
            fail("point operators are not numbered in sequence")
        table.append((symbol, xyz, rows))
    if len(tables[0]) != 48 or len(tables[1]) != 24:
        fail("expected 48 and 24 point operators, found %d and %d" % (len(tables[0]), len(tables[1])))
    return tables[0], tables[1]


def chunks(values, size, what, name):
    if len(values) % size:
        fail("%s of %s: %d values do not make whole records" % (what, name, len(values)))
    return [list(values[i:i + size]) for i in range(0, len(values), size)]


def wyckoff_sites(values, name):
    """Sites of a Wyckoff block: (positions, multiplicity, letter, [22-value positions])."""
    if not values:
        fail("group %s has no Wyckoff block" % name)
    count = values[0]
    sites = []
    o = 1
    for s in range(count):
        if o + 2 > len(values):
            fail("group %s: Wyckoff block cut short" % name)
        npos, factor = values[o], values[o + 1]
        o += 2
        positions = [list(values[o + 22 * p:o + 22 * (p + 1)]) for p in range(npos)]
        o += 22 * npos
        if o > len(values) or any(len(p) != 22 for p in positions):
            fail("group %s: Wyckoff block cut short" % name)
        # The sites run from the general position down to site a; the
        # multiplicity is the number of positions listed times the number of
        # centring copies.
        k = count - 1 - s
        letter = chr(ord("a") + k) if k < 26 else "A"  # the 27th site is alpha
        sites.append((npos, factor * npos, letter, positions))
    if o != len(values):
        fail("group %s: Wyckoff block longer than its sites" % name)
    return sites


def description(ops, lattice, wyckoff, name):
    ops = chunks(ops, 6, "operators", name)
    lattice = chunks(lattice, 4, "lattice translations", name)
    sites = wyckoff_sites(wyckoff, name)
    if not 1 <= len(ops) <= MAX_OPERATORS:
        fail("group %s: %d operators" % (name, len(ops)))
    if not 1 <= len(lattice) <= MAX_LATTICE:
        fail("group %s: %d lattice translations" % (name, len(lattice)))
    if not 1 <= len(sites) <= MAX_SITES:
        fail("group %s: %d Wyckoff sites" % (name, len(sites)))
    for npos, _, _, _ in sites:
        if not 1 <= npos <= MAX_POSITIONS:
            fail("group %s: %d positions in a site" % (name, npos))
    return {"ops": ops, "lattice": lattice, "sites": sites}


def check_general_position(desc, table, grey, name):
    """The first site is the general position: one position per operator (per
    pair of operators with and without time inversion in a grey group), whose
    matrix and constant part are those of the operator, and whose moment
    matrix is time inversion x det(R) x R (zero in a grey group)."""
    ops = desc["ops"]
    npos, _, _, positions = desc["sites"][0]
    if npos * (2 if grey else 1) != len(ops):
        fail("group %s: general position has %d positions for %d operators" % (name, npos, len(ops)))
    for op in ops:
        point, _, _, _, den, tinv = op
        if not 1 <= point <= len(table) or den <= 0 or tinv not in (1, -1):
            fail("group %s: bad operator %s" % (name, op))
    for pos in positions:
        rot = matrix_from_columns(pos[4:13])
        tpos = [Fraction(t, pos[3]) for t in pos[0:3]]
        same = [op for op in ops if table[op[0] - 1][2] == rot]
        # In the OG setting an anti-translation may be a whole cell vector, so
        # an operator equal to the position wins over one equal modulo 1.
        match = [op for op in same if [Fraction(t, op[4]) for t in op[1:4]] == tpos] or \
                [op for op in same if all((Fraction(t, op[4]) - u).denominator == 1 for t, u in zip(op[1:4], tpos))]
        if not match:
            fail("group %s: general position %s is no operator" % (name, pos))
        d = det3(rot) * match[0][5]
        moment = [[0] * 3 for _ in range(3)] if grey else [[d * e for e in r] for r in rot]
        if matrix_from_columns(pos[13:22]) != moment:
            fail("group %s: moment matrix of %s differs from its operator" % (name, pos))


def lattice_basis(vectors):
    """Echelon rows (integers over the common denominator d) of the lattice the
    vectors span, with d."""
    d = 1
    for v in vectors:
        for x in v:
            d = d * x.denominator // gcd(d, x.denominator)
    rows = [[int(x * d) for x in v] for v in vectors]
    basis = []
    for col in range(3):
        live = [r for r in rows if r[col] != 0]
        rows = [r for r in rows if r[col] == 0]
        while len(live) > 1:
            live.sort(key=lambda r: abs(r[col]))
            pivot = live[0]
            rest = []
            for r in live[1:]:
                q = r[col] // pivot[col]
                r = [a - q * b for a, b in zip(r, pivot)]
                (rest if r[col] != 0 else rows).append(r)
            live = [pivot] + rest
        if live:
            basis.append(live[0])
    return basis, d


def in_lattice(v, basis_d):
    basis, d = basis_d
    w = [x * d for x in v]
    if any(x.denominator != 1 for x in w):
        return False
    w = [int(x) for x in w]
    for col in range(3):
        pivot = next((b for b in basis if b[col] != 0 and all(b[c] == 0 for c in range(col))), None)
        if w[col] == 0:
            continue
        if pivot is None or w[col] % pivot[col]:
            return False
        q = w[col] // pivot[col]
        w = [a - q * b for a, b in zip(w, pivot)]
    return not any(w)


def matrix_from_rows(v):
    """Rows of the matrix whose nine elements v are in row order."""
    return [list(v[3 * i:3 * i + 3]) for i in range(3)]


def inverse3(m):
    d = det3(m)
    return [[Fraction(m[(j + 1) % 3][(i + 1) % 3] * m[(j + 2) % 3][(i + 2) % 3]
                      - m[(j + 1) % 3][(i + 2) % 3] * m[(j + 2) % 3][(i + 1) % 3], d) for j in range(3)]
            for i in range(3)]


def times(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def apply(a, v):
    return [sum(a[i][k] * v[k] for k in range(3)) for i in range(3)]


def group_generators(desc, table):
    """Operators (rotation rows, translation, time inversion) and lattice translations."""
    ops = [(table[op[0] - 1][2], [Fraction(t, op[4]) for t in op[1:4]], op[5]) for op in desc["ops"]]
    identity = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
    return ops + [(identity, [Fraction(t, v[3]) for t in v[:3]], 1) for v in desc["lattice"]]


def maps_into(gens, P, p, target, table):
    """Every generator taken to the new setting (x' = P^-1 (x - p), P having the new basis
    vectors as columns) is an operator of the target description, translations compared
    modulo its lattice and time inversion included."""
    Pi = inverse3(P)
    ops = group_generators(target, table)[:len(target["ops"])]
    basis = lattice_basis([[Fraction(t, v[3]) for t in v[:3]] for v in target["lattice"]])
    for W, w, tinv in gens:
        Wn = times(times(Pi, W), P)
        wn = apply(Pi, [a + b - c for a, b, c in zip(apply(W, p), w, p)])
        if not any(Wn == V and tinv == s and in_lattice([a - b for a, b in zip(wn, v)], basis) for V, v, s in ops):
            return False
    return True


def check_transformation(g, table, name):
    """The nine integers of the transformation are the matrix in row order: its rows are the
    BNS basis vectors in terms of the OG ones (the text "a',b',c';p" of the transformation
    from the OG setting to the BNS setting). The matrix and origin must take the OG
    operators and lattice translations into the BNS group, and its inverse the BNS ones into
    the OG group. (Read in column order instead, 62 of the 141 matrices that are not
    symmetric fail this test; read in row order, none.) Returns the nine integers in column
    order, as the data base holds matrices."""
    t = g["transform"]
    rows = matrix_from_rows(t[0:9])
    if det3(rows) == 0:
        fail("group %s: singular OG-BNS matrix" % name)
    P = [[rows[j][i] for j in range(3)] for i in range(3)]  # the new basis vectors as columns
    p = [Fraction(x, t[12]) for x in t[9:12]]
    Pi = inverse3(P)
    back = [-x for x in apply(Pi, p)]
    if not maps_into(group_generators(g["og_desc"], table), P, p, g["bns_desc"], table) or \
            not maps_into(group_generators(g["bns_desc"], table), Pi, back, g["og_desc"], table):
        fail("group %s: the OG-BNS transformation does not take the OG operators to the BNS ones" % name)
    return column_order(rows) + list(t[9:13])


def groups(db, cubic, hexagonal):
    rows = list(db.execute(
        "select magtype, BNS1, BNS2, BNS_label, OG1, OG2, OG3, OG_label, OG_BNS_transform,"
        " BNS_symops, BNS_lattice, BNS_Wyckoff, OG_symops, OG_lattice, OG_Wyckoff from space_groups"))
    if len(rows) != GROUPS:
        fail("expected %d groups, found %d" % (GROUPS, len(rows)))
    rows.sort(key=lambda r: (r[1], r[2]))
    types = {}
    out = []
    for r in rows:
        mtype, bns1, bns2, bns_symbol, og1, og2, og3, og_symbol = r[:8]
        blobs = [array("b", bytes(b)) for b in r[8:]]
        name = "%d.%d %s" % (bns1, bns2, bns_symbol)
        types[mtype] = types.get(mtype, 0) + 1
        if len(bns_symbol) > 14 or len(og_symbol) > 14:
            fail("group %s: symbol too long" % name)
        hexagonal_family = 143 <= og1 <= 194
        if hexagonal_family != (143 <= bns1 <= 194):
            fail("group %s: BNS and OG numbers of different families" % name)
        table = hexagonal if hexagonal_family else cubic
        g = {"bns": (bns1, bns2), "bns_symbol": bns_symbol, "og": (og1, og2, og3),
             "og_symbol": og_symbol, "type": mtype,
             "bns_desc": description(blobs[1], blobs[2], blobs[3], name)}
        check_general_position(g["bns_desc"], table, mtype == 2, name)
        if mtype == 4:
            if len(blobs[0]) != 13 or blobs[0][12] <= 0:
                fail("group %s: bad BNS-OG transformation" % name)
            g["transform"] = list(blobs[0])
            g["og_desc"] = description(blobs[4], blobs[5], blobs[6], name + " (OG)")
            check_general_position(g["og_desc"], table, False, name + " (OG)")
            g["transform"] = check_transformation(g, table, name)
            b, o = g["bns_desc"], g["og_desc"]
            # One operator count, one site count and one set of per-site values
            # serve both descriptions.
            if len(b["ops"]) != len(o["ops"]) or len(b["sites"]) != len(o["sites"]) or \
                    any(x[:3] != y[:3] for x, y in zip(b["sites"], o["sites"])):
                fail("group %s: BNS and OG descriptions differ in their counts" % name)
        else:
            if any(len(b) for b in (blobs[0], blobs[4], blobs[5], blobs[6])):
                fail("group %s: type %d with an OG description" % (name, mtype))
            if (bns1, bns_symbol) != (og1, og_symbol) and mtype != 4:
                fail("group %s: BNS and OG symbols differ for a type-%d group" % (name, mtype))
        out.append(g)
    if types != TYPE_COUNTS:
        fail("unexpected counts of magnetic types: %s" % types)
    for k in range(1, len(out)):
        a, b = out[k - 1]["bns"], out[k]["bns"]
        if not (b == (a[0], a[1] + 1) or (b[0] == a[0] + 1)):
            fail("BNS numbers not consecutive at %d.%d" % b)
    return out


def ints(values):
    return " ".join(str(v) for v in values)


def write_description(lines, desc):
    lines.append(str(len(desc["ops"])))
    lines.extend(ints(op) for op in desc["ops"]) if desc["ops"] else lines.append("")
    lines.append(str(len(desc["lattice"])))
    lines.extend(ints(v) for v in desc["lattice"]) if desc["lattice"] else lines.append("")
    lines.append(str(len(desc["sites"])))
    for npos, mult, letter, positions in desc["sites"]:
        lines.append("%d %d %s" % (npos, mult, quoted(letter)))
        lines.extend(ints(p) for p in positions)


def write_file(path, cubic, hexagonal, groups_):
    lines = []
    for table in (cubic, hexagonal):
        for i, (symbol, xyz, rows) in enumerate(table, start=1):
            lines.append("%d %s %s %s" % (i, quoted(symbol), quoted(xyz), ints(column_order(rows))))
    for g in groups_:
        bns1, bns2 = g["bns"]
        og1, og2, og3 = g["og"]
        lines.append("%d %d %s %s %d %d %d %s %s" % (
            bns1, bns2, quoted("%d.%d" % (bns1, bns2)), quoted(g["bns_symbol"]),
            og1, og2, og3, quoted("%d.%d.%d" % (og1, og2, og3)), quoted(g["og_symbol"])))
        lines.append(str(g["type"]))
        if g["type"] == 4:
            lines.append(ints(g["transform"]))
        write_description(lines, g["bns_desc"])
        if g["type"] == 4:
            write_description(lines, g["og_desc"])
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "Databases", "magnetic_data.txt")
    if not os.path.exists(SOURCE):
        fail("%s not found: install python3-pymatgen" % SOURCE)
    db = sqlite3.connect("file:%s?mode=ro" % SOURCE, uri=True)
    cubic, hexagonal = point_operators(db)
    g = groups(db, cubic, hexagonal)
    write_file(os.path.normpath(out), cubic, hexagonal, g)
    print("wrote %s: %d groups" % (os.path.normpath(out), len(g)))


if __name__ == "__main__":
    main()
