#!/usr/bin/env python3
"""Counts comparisons of stored codes with integer literals.

A hit is a stored field (`.X` or `->X`), or `Code_Number(...X)`, `std::abs(...X)` or
`Job_Magnitude(...X)` (one level of nesting), compared (==, !=, <, <=, >, >=) with an
integer literal. A code copied into a local first (`const std::int32_t rpa = r.Rpa;`,
`auto n = Code_Number(p.Npr);`) is followed to the end of the block that declares it, and
every comparison of the local with an integer literal is a hit of its field too. The
control-file reader and writer and the tests are left out: they are where the numbers
belong.

Usage: count_literal_codes.py [ROOT]   (ROOT defaults to the current directory)
"""
import pathlib
import re
import sys

FIELDS = ("Npr Jbt Uni Cry Job Irf Isy Nba Iwg Cor Str Ppl Res Fou Hel Prf Ipr Hkl INT_DATA_TYPE "
          "Laue Jtyp Ilo Strain_Model Size_Model ModS Nor Ins Ste Anm Ioc Ana Rpa").split()
OP = r"(?:==|!=|<=|>=|<|>)"
LIT = r"-?\d+\b(?!\.)"
INNER = r"[^()]*(?:\([^()]*\))?[^()]*"
WRAPPERS = r"(?:Code_Number|std::abs|abs|Job_Magnitude)"
# A local of an integer type (or auto) declared from one expression and nothing after it.
LOCAL = re.compile(r"(?:\bconst\s+)?\b(?:std::)?(?:u?int(?:8|16|32|64)_t|int|long|short|auto)\s+(\w+)\s*=\s*([^;{}]+);")


def ref(field):
    return rf"(?:\.|->){field}\b"


def patterns(field):
    wrapped = rf"{WRAPPERS}\((?=[^()]*(?:\([^()]*)?{ref(field)}){INNER}\)"
    subject = rf"(?:{wrapped}|{ref(field)}(?!\s*\())"
    return [re.compile(rf"{subject}\s*{OP}\s*{LIT}"), re.compile(rf"{LIT}\s*{OP}\s*{subject}")]


def copied_field(expr):
    """The field a local's initialiser reads whole: `a.b.Rpa`, `Code_Number(p.Npr)`, ..."""
    expr = expr.strip()
    for f in FIELDS:
        if re.fullmatch(rf"[\w\s\.\->\(\),\[\]:]*{ref(f)}", expr) and "(" not in expr.split(f".{f}")[0][-1:]:
            if re.fullmatch(rf"[\w\.\->\[\]:\s]*(?:\([^()]*\))?[\w\.\->\[\]:\s]*{ref(f)}", expr):
                return f
        if re.fullmatch(rf"{WRAPPERS}\({INNER}{ref(f)}\s*\)", expr):
            return f
    return None


def local_patterns(name):
    return [re.compile(rf"(?<![\w.>]){name}\s*{OP}\s*{LIT}"), re.compile(rf"{LIT}\s*{OP}\s*{name}\b(?!\s*[\(\.\[])")]


def excluded(path):
    parts = path.parts
    return "tests" in parts or "control_file" in parts or "writer" in parts


def count(root, area):
    totals = {f: 0 for f in FIELDS}
    copies = {f: 0 for f in FIELDS}
    hits = []
    pats = {f: patterns(f) for f in FIELDS}
    for path in sorted((root / area).rglob("*")):
        if path.suffix not in (".cpp", ".hpp") or excluded(path.relative_to(root)):
            continue
        depth = 0
        live = []  # (name, field, depth of the declaring block, compiled patterns)
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            code = line.split("//", 1)[0]
            for f, ps in pats.items():
                k = sum(len(p.findall(code)) for p in ps)
                if k:
                    totals[f] += k
                    hits.append(f"{path.relative_to(root)}:{n}: [{f}] {line.strip()}")
            declared = []
            for m in LOCAL.finditer(code):
                f = copied_field(m.group(2))
                if f:
                    declared.append((m.group(1), f))
            rest = code
            for name, f, _, ps in live:
                k = sum(len(p.findall(rest)) for p in ps)
                if k:
                    copies[f] += k
                    hits.append(f"{path.relative_to(root)}:{n}: [{f} in {name}] {line.strip()}")
            for ch in code:
                if ch == "{":
                    depth += 1
                elif ch == "}":
                    depth -= 1
                    live = [e for e in live if e[2] <= depth]
            for name, f in declared:
                live = [e for e in live if e[0] != name]
                live.append((name, f, depth, local_patterns(name)))
    return totals, copies, hits


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    for area in ("refinement", "programs"):
        totals, copies, hits = count(root, area)
        both = {f: totals[f] + copies[f] for f in FIELDS}
        print(f"{area}: {sum(both.values())} ({sum(copies.values())} through copies)  " +
              " ".join(f"{f} {v}" for f, v in both.items() if v))
        for h in hits:
            print("   ", h)


if __name__ == "__main__":
    main()
