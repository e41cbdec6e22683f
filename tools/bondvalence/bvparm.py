"""The classic (d0, B0) table of the bond-valence module from the accumulated table of
bond-valence parameters (bvparm2009.cif, I. D. Brown), read from the path given to
make_tables.py. The file is not copied into the tree; only the generated C++ table is.

Rules, in this order:
  1. A row keys its cation as the element in capitals, "+" and the magnitude of its
     valence: the compilation lists the O-O and N-N bonds with the anion as atom 1, and
     the table holds them under "O+2" and "N+3".
  2. Only rows whose cation is one of the table's 246 keys and whose anion, with its
     valence as written, is one of the 14 default anions are read (a row whose anion
     valence is misprinted, such as "Mn 2 I -2", is not read unless settled by hand).
  3. The compilation lists the rows of a pair in decreasing order of reliability: the cell
     takes the first row whose source is one of the numbered references 1-31 of the
     table, the letters a ... ac, ae, af in the order of the file's reference list. Rows
     citing the sources the compilation added later (ag onwards) are passed over.
  4. The cells of HAND_SETTLED (table_data.py) replace what the rules give.
The result is checked against the counts and the rows the table is known by (BVS_COUNTS
and BVS_TELLING); a difference stops the generator.
"""
import collections
import re
import sys

ANIONS = ["O-2", "F-1", "CL-1", "BR-1", "I-1", "S-2", "SE-2", "TE-2", "N-3", "P-3", "AS-3", "H-1", "O-1", "SE-1"]

# The sources 1-31 of the table's reference list, with a text each compilation entry must hold.
NUMBERED_SOURCES = [("a", "B41, 244"), ("b", "B47, 192"), ("c", "B57, 278"), ("d", "232, 161"), ("e", "Private"),
                    ("f", "23, 4506"), ("g", "36 4888"), ("h", "37 2086"), ("i", "37 4149"), ("j", "32 4102"),
                    ("k", "36 3394"), ("l", "B56, 455"), ("m", "47, 978"), ("n", "21 471"), ("o", "106, 779"),
                    ("p", "62, 1"), ("q", "216, 245"), ("r", "35,1551"), ("s", "B56, 565"), ("t", "118, 11555"),
                    ("u", "38, 1031"), ("v", "38, 3926"), ("w", "39, 2065"), ("x", "93, 1-66"), ("y", "103, 4752"),
                    ("z", "2 383"), ("aa", "20, 2137"), ("ab", "42, 118"), ("ac", "165, 48"), ("ae", "B60, 174"),
                    ("af", "219, 267")]


def number(text):
    """A number of the file: a decimal comma read as a point, a trailing mark dropped."""
    return float(text.replace(",", ".").rstrip("*"))


def read_compilation(path):
    """The reference list (letter, text) and the parameter rows
    (atom 1, valence 1, atom 2, valence 2, Ro, B, letter) in file order."""
    refs, rows, loop = [], [], None
    # The file is UTF-8; a split on "\n" alone keeps a character such as U+0085 inside a line.
    for line in open(path, encoding="utf-8").read().split("\n"):
        s = line.strip()
        if s.startswith("_valence_ref_reference"):
            loop = "ref"
        elif s.startswith("_valence_param_details"):
            loop = "par"
        elif loop == "ref":
            m = re.match(r"^\s*([a-z]+)\s+'(.*)'\s*$", line)
            if m:
                refs.append((m.group(1), m.group(2)))
            elif s.startswith("loop_"):
                loop = None
        elif loop == "par" and s and not s.startswith("#"):
            w = s.split()
            if len(w) >= 7:
                rows.append((w[0], int(w[1]), w[2], int(w[3]), number(w[4]), number(w[5]), w[6]))
    return refs, rows


def reference_numbers(refs):
    """Letter -> number 1..31 of the numbered sources, checked against the file's list."""
    letters = [r[0] for r in refs]
    if letters[:len(NUMBERED_SOURCES)] != [l for l, _ in NUMBERED_SOURCES]:
        sys.exit("bvparm: the reference list does not start with the numbered sources a ... af")
    for (letter, text), (_, mark) in zip(refs, NUMBERED_SOURCES):
        if mark not in text:
            sys.exit("bvparm: reference %s does not cite %r: %s" % (letter, mark, text))
    return {l: k + 1 for k, (l, _) in enumerate(NUMBERED_SOURCES)}


def species(element, valence, magnitude=False):
    sign = "+" if magnitude or valence > 0 else "-"
    return element.upper() + sign + str(abs(valence))


def pairs_of(rows, keys):
    """Rows by (key, anion), in file order, for the keys and default anions only."""
    pairs = collections.defaultdict(list)
    for e1, v1, e2, v2, ro, b, letter in rows:
        key, anion = species(e1, v1, magnitude=True), species(e2, v2)
        if key in keys and anion in ANIONS:
            pairs[(key, anion)].append((ro, b, letter))
    return pairs


def classic_table(path, keys, hand_settled):
    """(key, anion) -> (d0, B0, Ref) of every cell that carries a parameter."""
    refs, rows = read_compilation(path)
    numbers = reference_numbers(refs)
    pairs = pairs_of(rows, set(keys))
    cells = {}
    for pair, found in pairs.items():
        first = next(((ro, b, numbers[l]) for ro, b, l in found if l in numbers), None)
        if first:
            cells[pair] = first
    for (key, anion), (d0, b0, ref, row, _why) in hand_settled.items():
        # A value said to come from the file must be one of its rows, with that d0 and B0.
        if row is not None and (row not in rows or (row[4], row[5]) != (d0, b0)):
            sys.exit("bvparm: the hand-settled cell %s %s is not the row %s of the file" % (key, anion, row))
        cells[(key, anion)] = (d0, b0, ref)
    return cells


def check_table(cells, keys, counts, telling):
    """Stops with the differences when the table does not have the stated counts and rows."""
    errors = []
    per_anion = collections.Counter(a for _, a in cells)
    for a in ANIONS:
        if per_anion[a] != counts["anions"][a]:
            errors.append("column %s: %d cells, %d stated" % (a, per_anion[a], counts["anions"][a]))
    per_ref = collections.Counter(v[2] for v in cells.values())
    for r in sorted(set(per_ref) | set(counts["refs"])):
        if per_ref[r] != counts["refs"].get(r, 0):
            errors.append("reference %d: %d cells, %d stated" % (r, per_ref[r], counts["refs"].get(r, 0)))
    if len(cells) != counts["cells"]:
        errors.append("%d cells, %d stated" % (len(cells), counts["cells"]))
    other = [v[1] for v in cells.values() if abs(v[1] - 0.37) > 1e-9]
    if len(other) != counts["b0_not_037"]:
        errors.append("%d cells with B0 other than 0.37, %d stated" % (len(other), counts["b0_not_037"]))
    if sorted(set(other)) != sorted(counts["b0_values"]):
        errors.append("B0 values %s, stated %s" % (sorted(set(other)), counts["b0_values"]))
    for key, stated in telling.items():
        mine = {a: v for (k, a), v in cells.items() if k == key}
        theirs = {a: (d0, b0, ref) for a, d0, b0, ref in stated}
        if mine != theirs:
            errors.append("row %s: %s, stated %s" % (key, sorted(mine.items()), sorted(theirs.items())))
    if errors:
        sys.exit("bvparm: the table does not agree with its description:\n  " + "\n  ".join(errors))
