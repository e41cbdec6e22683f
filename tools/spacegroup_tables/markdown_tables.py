"""Reads the Markdown tables of the space-group data documents.

Shared by the table generators of this folder. Tables are found by their header
rows; each parser returns plain Python data and asserts the row counts and
layout it relies on, so that a change of the document that the generators do
not understand stops them instead of producing a wrong table.
"""

import re

LAUE_COUNT = 16
POINT_GROUP_COUNT = 42


def read_lines(path):
    """The lines of a document, without their line ends."""
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def table_cells(line):
    """Cells of a Markdown table row, or None for a line that is not a row.

    A cell in backquotes keeps its inner blanks (a leading blank is data);
    other cells are stripped."""
    if not line.startswith("|") or not line.endswith("|"):
        return None
    cells = []
    for raw in line[1:-1].split("|"):
        c = raw.strip()
        if len(c) >= 2 and c.startswith("`") and c.endswith("`"):
            c = c[1:-1]
        cells.append(c)
    return cells


def is_rule_row(cells):
    return all(re.fullmatch(r"-+", c) for c in cells)


def parse_name_lists(lines):
    """The Laue-class and point-group name lists (index -> symbol)."""
    laue, pg, current = {}, {}, None
    for line in lines:
        if line.startswith("`Laue_Class_Names`"):
            current = laue
        elif line.startswith("`Point_Group_Names`"):
            current = pg
        cells = table_cells(line)
        if current is None or cells is None or len(cells) % 2 != 0:
            continue
        if not all(re.fullmatch(r"\d+", cells[i]) for i in range(0, len(cells), 2)):
            continue
        for i in range(0, len(cells), 2):
            current[int(cells[i])] = cells[i + 1]
        if len(pg) == POINT_GROUP_COUNT:
            current = None
    assert sorted(laue) == list(range(1, LAUE_COUNT + 1)), "Laue_Class_Names incomplete"
    assert sorted(pg) == list(range(1, POINT_GROUP_COUNT + 1)), "Point_Group_Names incomplete"
    return [laue[i] for i in range(1, LAUE_COUNT + 1)], [pg[i] for i in range(1, POINT_GROUP_COUNT + 1)]


def tables_with_header(lines, header):
    """Body rows (cell lists) of every table whose header row is `header`."""
    rows, inside = [], False
    for line in lines:
        cells = table_cells(line)
        if cells is None:
            inside = False
        elif cells == header:
            inside = True
        elif inside and not is_rule_row(cells):
            rows.append(cells)
    return rows


def parse_generator_rows(lines):
    """Rows "No. | Symbol | Generators" -> list of (number, symbol, generators)."""
    rows = [(int(c[0]), c[1], c[2]) for c in tables_with_header(lines, ["No.", "Symbol", "Generators"])]
    assert [r[0] for r in rows] == list(range(1, 231)), "generator rows are not 1..230"
    return rows


def parse_bounds(text):
    m = re.fullmatch(r"(-?\d+) (-?\d+) (-?\d+) / (-?\d+) (-?\d+) (-?\d+)", text)
    assert m, f"bad bounds cell '{text}'"
    return [int(g) for g in m.groups()]


INFO_HEADER = ["Row", "No.", "HM symbol", "Setting code", "Hall symbol", "Laue", "PG", "ASU bounds (24ths)"]


def parse_info_rows(lines, laue_names, pg_names):
    """Rows of the information table -> list of dicts in row order (row 1 first)."""
    rows = []
    for cells in tables_with_header(lines, INFO_HEADER):
        row, number, hm, code, hall, laue, pg, bounds = cells
        assert laue in laue_names, f"row {row}: unknown Laue class '{laue}'"
        assert pg in pg_names, f"row {row}: unknown point group '{pg}'"
        rows.append({
            "row": int(row), "number": int(number), "hm": hm, "hall": hall,
            "laue": laue_names.index(laue) + 1, "pg": pg_names.index(pg) + 1,
            "asu": parse_bounds(bounds), "code": code,
        })
    assert [r["row"] for r in rows] == list(range(1, 613)), "information rows are not 1..612"
    return rows


def parse_number_list(text):
    """"1, 2, 75 and 76" -> [1, 2, 75, 76]."""
    return [int(t) for t in re.findall(r"\d+", text)]


def parse_equiv_rows(lines):
    """Setting-equivalence texts: the listed rows and the identity rows named in the rules.

    Returns {number: (ML, KO, BC, ZA)}."""
    rows = {}
    identity = []
    for line in lines:
        m = re.search(r"Identity rows\..*They are the rows ([\d, and]+)\.", line)
        if m:
            identity += parse_number_list(m.group(1))
    for cells in tables_with_header(lines, ["No.", "ML", "KO", "BC", "ZA"]):
        n = int(cells[0])
        assert n not in rows, f"equivalence row {n} twice"
        rows[n] = tuple(cells[1:])
    assert identity, "identity rows not found"
    for n in identity:
        assert n not in rows, f"identity row {n} also listed"
        rows[n] = ("x,y,z", " x,y,z", " x,y,z", " x,y,z")
    return rows


CLASS_HEADER = ["Point group (Hermann-Mauguin)", "Subscript in the label", "Groups", "Letter", "Superscripts"]


def parse_schoenflies_classes(lines):
    """Classes of the label rule -> list of (first group, last group, letter, subscript)."""
    classes = []
    for cells in tables_with_header(lines, CLASS_HEADER):
        pg, sub, groups, letter, _sup = cells
        assert re.fullmatch(r"[CDSTO]", letter) and re.fullmatch(r"\d+(-\d+)?", groups), cells
        first, _, last = groups.partition("-")
        first = int(first)
        last = int(last) if last else first
        classes.append((first, last, letter, "" if sub == "none" else sub))
    covered = [n for first, last, _, _ in classes for n in range(first, last + 1)]
    assert covered == list(range(1, 231)), "label classes do not cover 1..230 in order"
    return classes


def schoenflies_labels(classes):
    labels = []
    for first, last, letter, sub in classes:
        for n in range(first, last + 1):
            label = f"{letter}{n - first + 1}" + (f"_{sub}" if sub else "")
            labels.append(label)
    return labels


def cpp_string(text):
    """`text` as a C++ string literal."""
    out = text.replace("\\", "\\\\").replace('"', '\\"')
    assert all(32 <= ord(c) < 127 for c in out), f"non-ASCII text {text!r}"
    return f'"{out}"'
