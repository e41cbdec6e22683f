#!/usr/bin/env python3
"""Counts the control and dialog numbers of pelquin's resource files written again elsewhere.

A number of a resource file (programs/pelquin/*resources*.cpp) is an integer literal of 100 or
more that stands where a builder takes a dialog or control number: the first argument of
Field, Button, Radio, Check, Combo, Real, Spin, the grids, Inside, Tab_Pages (and the pages it
lists), Dialog and the files' own page builders, the box of a radio button, the tree of a
constraint page, and the number of a {number, "text"} pair. Sizes and bounds (widths, spin
ranges, colours) are not numbers of controls and are listed apart.

Such a number is written twice when the same value stands as an integer literal in another
source of programs/pelquin (the tests left out: their scripts address the controls by number
as a user's script does). A control named in dialog_fields.hpp (or another header) and used by
its name in the resource is not a literal of the resource and is not counted.

Usage: count_control_numbers.py [ROOT] [--list]   (ROOT defaults to the current directory)
"""
import pathlib
import re
import sys

# Builder -> the argument positions (from 0) that hold a dialog or control number.
ID_ARGS = {
    "Field": [0], "Button": [0], "Check": [0], "Combo": [0], "Real": [0], "Spin": [0], "Spin_Resource": [0],
    "Grid": [0], "Real_Grid": [0], "Pair_Grid": [0], "Check_Grid": [0], "Radio": [0, 3], "Inside": [0],
    "Tab_Pages": [0, 1], "Dialog": [0], "Pattern_Dialog": [0], "Make": [0], "Choice_Page": [0, 2],
    "Limits_Page": [0, 2], "Tree_Page": [0, 1],
    # The local builders of the main and template dialogs: the box, then the control.
    "radio": [0, 1], "info": [0], "button": [0],
}
NUMBER = re.compile(r"(?<![\w.])(\d+)(?![\w.'])")
CALL = re.compile(r"\b([A-Za-z_]\w*)\s*\(")
PAIR = re.compile(r"\{\s*(\d+)\s*,\s*\"\"")
SMALLEST = 100


def stripped(text):
    """The text with comments blanked and string and character literals emptied, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def arguments(text, open_at):
    """(start, end) of each top-level argument of the call whose '(' is at open_at."""
    spans, depth, start = [], 0, open_at + 1
    for j in range(open_at, len(text)):
        c = text[j]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                spans.append((start, j))
                return spans
        elif c == "," and depth == 1:
            spans.append((start, j))
            start = j + 1
    return spans


def line_of(text, at):
    return text.count("\n", 0, at) + 1


def resource_numbers(path):
    """{value: [line, ...]} of the control numbers and the list of other numbers of a resource file."""
    text = stripped(path.read_text(errors="replace"))
    ids, at_id = {}, set()
    for m in CALL.finditer(text):
        positions = ID_ARGS.get(m.group(1))
        if not positions:
            continue
        spans = arguments(text, m.end() - 1)
        for k in positions:
            if k >= len(spans):
                continue
            a, b = spans[k]
            for n in NUMBER.finditer(text, a, b):
                if int(n.group(1)) >= SMALLEST:
                    at_id.add(n.start())
    for m in PAIR.finditer(text):
        if int(m.group(1)) >= SMALLEST:
            at_id.add(m.start(1))
    others = []
    for n in NUMBER.finditer(text):
        v = int(n.group(1))
        if v < SMALLEST:
            continue
        if n.start() in at_id:
            ids.setdefault(v, []).append(line_of(text, n.start()))
        else:
            others.append((v, line_of(text, n.start())))
    return ids, others


def literal_places(path):
    text = stripped(path.read_text(errors="replace"))
    places = {}
    for n in NUMBER.finditer(text):
        places.setdefault(int(n.group(1)), []).append(line_of(text, n.start()))
    return places


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    listing = "--list" in sys.argv[1:]
    root = pathlib.Path(args[0] if args else ".")
    folder = root / "programs" / "pelquin"
    sources = sorted(p for p in folder.rglob("*") if p.suffix in (".cpp", ".hpp") and "tests" not in p.parts)
    resources = [p for p in sources if p.parent == folder and "resources" in p.name]
    written = {}  # value -> [(file, line)]
    others = []
    for p in resources:
        ids, rest = resource_numbers(p)
        for v, lines in ids.items():
            written.setdefault(v, []).extend((p, l) for l in lines)
        others.extend((p, v, l) for v, l in rest)
    elsewhere = {p: literal_places(p) for p in sources}
    twice = {}
    for v, places in written.items():
        own = {p for p, _ in places}
        again = [(p, l) for p in sources if p not in own for l in elsewhere[p].get(v, [])]
        if again:
            twice[v] = again
    rel = lambda p: p.relative_to(root)
    print(f"control and dialog numbers written in the resource files: {len(written)} "
          f"({sum(len(v) for v in written.values())} places)")
    print(f"of them written again in another file: {len(twice)}")
    for v in sorted(twice):
        here = ", ".join(f"{rel(p)}:{l}" for p, l in written[v])
        there = ", ".join(f"{rel(p)}:{l}" for p, l in twice[v])
        print(f"  {v}: {here}  again at {there}")
    if listing:
        print("control and dialog numbers written once:")
        for v in sorted(set(written) - set(twice)):
            print(f"  {v}: " + ", ".join(f"{rel(p)}:{l}" for p, l in written[v]))
        print(f"other numbers of 100 or more (sizes, bounds, colours): {len(others)}")
        for p, v, l in others:
            print(f"  {v}: {rel(p)}:{l}")


if __name__ == "__main__":
    main()
