#!/usr/bin/python3
"""Writes the built-in table of special Wyckoff positions as a C++ source.

Usage: make_wyckoff_table.py TABLES_DOCUMENT WYCKOFF_DOCUMENT OUTPUT_DIR

TABLES_DOCUMENT lists the information table of the 612 space-group settings;
WYCKOFF_DOCUMENT lists the 273 keys of the Wyckoff table with their counts and
a set of records in full. The coordinate triplets themselves are facts of the
International Tables for Crystallography, Vol. A; this script takes them from
the Wyckoff tables of cctbx (Debian package python3-cctbx, run with the
system's /usr/bin/python3), which hold the first triplet of every position in
the reference setting of each group, and carries them into the setting of
each record:

- reference settings (standard monoclinic cell choice 1, origin choice 2,
  hexagonal axes, and every group with one setting): the triplet as cctbx
  gives it, its constants reduced into [0, 1);
- monoclinic cell choices 2 and 3: the triplets of cell choice 1 under
  x' = -z, z' = x - z (choice 2) or x' = z - x, z' = -x (choice 3), fixed
  coordinates reduced into [0, 1), free coordinates kept in their plain form;
- origin choice 1: the triplet of origin choice 2 carried to the other origin
  by the standard origin shift (cctbx builds these settings with the shifts
  of the Tables), its constants reduced into [0, 1);
- rhombohedral axes, and any triplet that the standard change of setting
  leaves outside the grammar of the table: the point of the position's orbit
  that `choose_point` ranks first.

Every triplet is checked against the orbits of cctbx's own table of the
record's setting (the orbit of the same letter; for cell choices 2 and 3, whose
letters follow cell choice 1, an orbit of the same multiplicity), against the
grammar of the coordinate texts, and every key, count and record listed in
WYCKOFF_DOCUMENT is checked against the result. The symmetry operations of
each setting are also compared with the Hall symbol of the same setting in
the information table. Output: OUTPUT_DIR/spacegroup_tables_wyckoff.cpp.
"""

import os
import re
import sys
from fractions import Fraction

import markdown_tables as mt

try:
    from cctbx import sgtbx
except ImportError:
    sys.exit("cctbx is missing: apt-get install python3-cctbx, then run with /usr/bin/python3")

RECORD_COUNT = 273
TEXT_COUNT = 1783
MAX_ORBITS = 26
TEXT_LENGTH = 15
LONGEST_TEXT = 12

TWO_ORIGINS = {48, 50, 59, 68, 70, 85, 86, 88, 125, 126, 129, 130, 133, 134, 137, 138,
               141, 142, 201, 203, 222, 224, 227, 228}
RHOMBOHEDRAL = {146, 148, 155, 160, 161, 166, 167}

CONSTANTS = {"0", "1/2", "1/3", "2/3", "1/4", "3/4", "1/6", "5/6", "1/8", "3/8", "5/8", "7/8"}
TERMS = {"x", "y", "z", "-x", "-y", "2x", "x+1/2", "x+1/4", "-x+1/2", "y+1/2", "y+1/4",
         "-y+1/2", "-y+1/4"}

# ---------------------------------------------------------------------------
# Affine forms: a point of a position is M (x, y, z) + c with rational M and c.
# ---------------------------------------------------------------------------
TERM = re.compile(r"([+-]?)([^+-]+)")


def parse_component(text):
    coef, const = [Fraction(0)] * 3, Fraction(0)
    for sign, body in TERM.findall(text.replace(" ", "")):
        s = -1 if sign == "-" else 1
        m = re.fullmatch(r"(?:(\d+)(?:/(\d+))?\*?)?([xyz])", body)
        if m:
            size = Fraction(int(m.group(1)), int(m.group(2) or 1)) if m.group(1) else Fraction(1)
            coef["xyz".index(m.group(3))] += s * size
            continue
        m = re.fullmatch(r"(\d+)(?:/(\d+))?", body)
        assert m, f"unreadable component '{text}'"
        const += s * Fraction(int(m.group(1)), int(m.group(2) or 1))
    return coef, const


def parse_triplet(text):
    comps = text.split(",")
    assert len(comps) == 3, f"'{text}' is no triplet"
    parsed = [parse_component(c) for c in comps]
    return [p[0] for p in parsed], [p[1] for p in parsed]


def fraction_text(v):
    return str(v.numerator) if v.denominator == 1 else f"{v.numerator}/{v.denominator}"


def component_text(coef, const):
    out = ""
    for k, a in enumerate(coef):
        if a == 0:
            continue
        sign = "-" if a < 0 else ("+" if out else "")
        out += sign + ("" if abs(a) == 1 else fraction_text(abs(a))) + "xyz"[k]
    c = const % 1
    if not out:
        return fraction_text(c)
    return out + ("+" + fraction_text(c) if c else "")


def form_text(form):
    m, c = form
    return ",".join(component_text(m[i], c[i]) for i in range(3))


def apply_op(op, form):
    r, t = op
    m, c = form
    m2 = [[sum(r[i][k] * m[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    c2 = [sum(r[i][k] * c[k] for k in range(3)) + t[i] for i in range(3)]
    return m2, c2


def combination(rows, target):
    """Coefficients l with sum l_k rows_k == target, or None when there are none."""
    n = len(rows)
    a = [[rows[k][j] for k in range(n)] + [target[j]] for j in range(3)]
    rank = 0
    pivot_cols = []
    for col in range(n):
        p = next((i for i in range(rank, 3) if a[i][col] != 0), None)
        if p is None:
            continue
        a[rank], a[p] = a[p], a[rank]
        pv = a[rank][col]
        a[rank] = [v / pv for v in a[rank]]
        for i in range(3):
            if i != rank and a[i][col] != 0:
                f = a[i][col]
                a[i] = [x - f * y for x, y in zip(a[i], a[rank])]
        pivot_cols.append(col)
        rank += 1
    if any(a[i][n] != 0 for i in range(rank, 3)):
        return None
    sol = [Fraction(0)] * n
    for i, col in enumerate(pivot_cols):
        sol[col] = a[i][n]
    return sol


def canonical(form):
    """The same set of points, modulo lattice translations, in a unique form:
    the first independent components are the free parameters themselves (named
    after their coordinate), the others are written in terms of them with
    constants in [0, 1)."""
    m, c = form
    pivots, pivot_rows = [], []
    for i in range(3):
        if combination(pivot_rows, m[i]) is None:
            pivots.append(i)
            pivot_rows.append(m[i])
    out_m, out_c = [], []
    for i in range(3):
        coef, const = [Fraction(0)] * 3, c[i]
        for k, l in enumerate(combination(pivot_rows, m[i])):
            coef[pivots[k]] += l
            const -= l * c[pivots[k]]
        out_m.append(coef)
        out_c.append(Fraction(0) if i in pivots else const % 1)
    return out_m, out_c


def form_key(form):
    m, c = canonical(form)
    return tuple(tuple(r) for r in m), tuple(c)


def grammar_ok(text):
    comps = text.split(",")
    return (len(comps) == 3 and len(text) <= LONGEST_TEXT
            and all(p in CONSTANTS or p in TERMS for p in comps))


# ---------------------------------------------------------------------------
# Settings and orbits from cctbx
# ---------------------------------------------------------------------------
def group_ops(group):
    return [parse_triplet(op.as_xyz()) for op in group.all_ops()]


def orbit(ops, form):
    return {form_key(apply_op(op, form)): apply_op(op, form) for op in ops}


def cctbx_symbol(row, previous):
    """cctbx's name of the setting of an information-table row."""
    hm, n = row["hm"], row["number"]
    if 3 <= n <= 15 and len(hm.split(" ")) == 2:
        hm = previous["hm"]   # a short monoclinic symbol follows its full symbol
    base, _, suffix = hm.partition(":")
    parts = base.split(" ")
    text = " ".join([parts[0]] + [p.lower() for p in parts[1:]])
    if n in TWO_ORIGINS:
        text += " :" + (suffix or "2")
    elif n in RHOMBOHEDRAL:
        text += " :" + (suffix or "H")
    return text


def constant_parts(form):
    m, c = canonical(form)
    return [c[i] for i in range(3)], [any(m[i]) for i in range(3)]


def choose_point(candidates, cctbx_key, free_first):
    """The point of an orbit that the table lists for a position.

    Among the points whose text keeps to the grammar of the table: on
    rhombohedral axes a free coordinate before a fixed one ("x,-x,0" rather
    than "0,y,-y"), then the fewest non-zero constants, then the smallest
    constants, then the point that the standard change of origin or basis
    gives, then the one whose non-zero constants come first."""
    def rank(item):
        key, form = item
        consts, free = constant_parts(form)
        order = [0 if f else 1 for f in free] if free_first else []
        nonzero = sum(1 for v in consts if v)
        return (order, nonzero, sum(consts), 0 if key == cctbx_key else 1,
                [(0 if v else 1, v) for v in consts])
    valid = [(k, f) for k, f in candidates.items() if grammar_ok(form_text(canonical(f)))]
    assert valid, "no point of the orbit can be written in the table's grammar"
    return form_text(canonical(min(valid, key=rank)[1]))


def cell_choice_text(text, choice):
    """A cell-choice-1 triplet in cell choice 2 or 3 of the same unique axis b."""
    m, c = parse_triplet(text)
    comp = list(zip(m, c))
    neg = lambda a: ([-v for v in a[0]], -a[1])
    diff = lambda a, b: ([u - v for u, v in zip(a[0], b[0])], a[1] - b[1])
    if choice == 2:
        new = [neg(comp[2]), comp[1], diff(comp[0], comp[2])]
    else:
        new = [diff(comp[2], comp[0]), comp[1], neg(comp[0])]
    parts = []
    for i, (coef, const) in enumerate(new):
        parts.append("xyz"[i] if any(coef) else fraction_text(const % 1))
    return ",".join(parts)


# ---------------------------------------------------------------------------
def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    tables_doc, wyckoff_doc, out_dir = argv[1:]
    tables_lines = mt.read_lines(tables_doc)
    laue_names, pg_names = mt.parse_name_lists(tables_lines)
    info = mt.parse_info_rows(tables_lines, laue_names, pg_names)
    lines = mt.read_lines(wyckoff_doc)
    key_lines = [line for line in lines if line.startswith("*The 273 keys")]
    assert len(key_lines) == 1, "list of keys not found"
    keys = [(k, int(n)) for k, n in re.findall(r'"([^"]+)" (\d+)', key_lines[0])]
    assert len(keys) == RECORD_COUNT and len({k for k, _ in keys}) == RECORD_COUNT
    telling = {}
    for cells in mt.tables_with_header(lines, ["Key", "Count", "Texts, letter a first"]):
        texts = re.findall(r'([a-z]) "([^"]+)"', cells[2])
        assert [t[0] for t in texts] == [chr(ord("a") + i) for i in range(len(texts))]
        telling[cells[0].strip('"')] = (int(cells[1]), [t[1] for t in texts])
    assert telling, "no records listed in full"

    records = []
    previous_texts = {}
    chosen = []   # positions whose triplet is another point of the orbit than cctbx's
    for key, count in keys:
        where = [i for i, r in enumerate(info) if r["hm"] == key]
        assert where, f"key '{key}' is no symbol of the information table"
        row = info[where[0]]
        symbol = cctbx_symbol(row, info[where[0] - 1])
        sgi = sgtbx.space_group_info(symbol)
        assert sgtbx.space_group(row["hall"]) == sgi.group(), \
            f"'{key}': Hall symbol '{row['hall']}' and cctbx's '{symbol}' differ"
        table = sgi.wyckoff_table()
        assert table.size() - 1 == count, f"'{key}': {table.size() - 1} positions, listed {count}"
        ops = group_ops(sgi.group())
        code = row["code"]
        cell_choice = int(code[-1]) if 3 <= row["number"] <= 15 and code[-1:] in ("2", "3") else 1
        positions = [table.position(table.size() - 1 - i) for i in range(count)]
        assert [p.letter() for p in positions] == [chr(ord("a") + i) for i in range(count)]
        forms = [parse_triplet(str(p.special_op_simplified())) for p in positions]
        orbits = [orbit(ops, f) for f in forms]
        texts = []
        used = set()
        for i, (pos, form, points) in enumerate(zip(positions, forms, orbits)):
            if cell_choice != 1:
                # The letters follow cell choice 1 through the transformation of
                # the cell; cctbx may name positions of equal multiplicity of
                # these settings in another order, so only the orbit is checked.
                text = cell_choice_text(previous_texts[row["number"]][i], cell_choice)
                same = [j for j, o in enumerate(orbits) if form_key(parse_triplet(text)) in o]
                assert len(same) == 1 and positions[same[0]].multiplicity() == pos.multiplicity(), \
                    f"'{key}' {pos.letter()}: '{text}' is no position of multiplicity {pos.multiplicity()}"
                used.add(same[0])
            else:
                if row["code"] != "R" and grammar_ok(form_text(form)):
                    text = form_text(form)
                else:
                    text = choose_point(points, form_key(form), free_first=row["code"] == "R")
                    if text != form_text(form):
                        chosen.append(f"{key} {pos.letter()}: {form_text(form)} -> {text}")
                assert form_key(parse_triplet(text)) in points, \
                    f"'{key}' {pos.letter()}: '{text}' is not in the orbit of {form_text(form)}"
                used.add(i)
            assert grammar_ok(text), f"'{key}' {pos.letter()}: '{text}' outside the grammar"
            texts.append(text)
        assert len(used) == count, f"'{key}': two texts of one orbit"
        multiplicities = [p.multiplicity() for p in positions]
        assert multiplicities == sorted(multiplicities), f"'{key}': multiplicities decrease"
        if cell_choice == 1 and 3 <= row["number"] <= 15:
            previous_texts[row["number"]] = texts
        if key in telling:
            want_count, want = telling[key]
            assert want_count == count and want == texts, \
                f"'{key}': made {texts}, listed {want}"
        records.append((key, texts))

    total = sum(len(t) for _, t in records)
    assert total == TEXT_COUNT, f"{total} texts, expected {TEXT_COUNT}"
    assert sum(1 for _, t in records if not t) == 13

    body = ["// key (Hermann-Mauguin symbol of the setting), number of special positions,\n"
            "// then one coordinate triplet per position, Wyckoff letter a first\n"
            "const Wyckoff_Row Wyckoff_Rows[Wyckoff_Row_Count] = {\n"]
    for n, (key, texts) in enumerate(records, start=1):
        body.append(f"    {{{mt.cpp_string(key)}, {len(texts)}, {{")
        pieces = [mt.cpp_string(t) for t in texts]
        if pieces:
            chunks = [", ".join(pieces[i:i + 8]) for i in range(0, len(pieces), 8)]
            body.append(("\n      " if len(chunks) > 1 else "") + ",\n      ".join(chunks))
        body.append(f"}}}},  // {n}\n")
    body.append("};\n")
    header = ("// spacegroup_tables_wyckoff.cpp\n"
              f"// Generated by tools/spacegroup_tables/{os.path.basename(argv[0])}; do not edit by hand.\n"
              "// Special Wyckoff positions of the tabulated space-group settings, as the\n"
              "// International Tables for Crystallography, Vol. A, list them.\n"
              "#include \"library/tables/spacegroup_tables_data.hpp\"\n\n"
              "namespace orvl::spacegroup_tables_data {\n\n")
    with open(os.path.join(out_dir, "spacegroup_tables_wyckoff.cpp"), "w", encoding="ascii",
              newline="\n") as f:
        f.write(header + "".join(body) + "\n}  // namespace orvl::spacegroup_tables_data\n")
    for line in chosen:
        print("  another point of the orbit:", line)
    print(f"{len(records)} records, {total} texts")


if __name__ == "__main__":
    main(sys.argv)
