#!/usr/bin/env python3
"""Counts comparisons of stored codes with integer literals.

A hit is a stored field (`.X` or `->X`), or `Code_Number(...X)`, `std::abs(...X)` or
`Job_Magnitude(...X)` (one level of nesting), compared (==, !=, <, <=, >, >=) with an
integer literal. The control-file reader and writer and the
tests are left out: they are where the numbers belong.

Usage: count_literal_codes.py [ROOT]   (ROOT defaults to the current directory)
"""
import pathlib
import re
import sys

FIELDS = ("Npr Jbt Uni Cry Job Irf Isy Nba Iwg Cor Str Ppl Res Fou Hel Prf Ipr Hkl INT_DATA_TYPE "
          "Laue Jtyp Ilo Strain_Model Size_Model ModS Nor Ins Ste Anm Ioc Ana").split()
OP = r"(?:==|!=|<=|>=|<|>)"
LIT = r"-?\d+\b(?!\.)"


def patterns(field):
    ref = rf"(?:\.|->){field}\b"
    inner = r"[^()]*(?:\([^()]*\))?[^()]*"
    wrapped = rf"(?:Code_Number|std::abs|abs|Job_Magnitude)\((?=[^()]*(?:\([^()]*)?{ref}){inner}\)"
    subject = rf"(?:{wrapped}|{ref}(?!\s*\())"
    return [re.compile(rf"{subject}\s*{OP}\s*{LIT}"), re.compile(rf"{LIT}\s*{OP}\s*{subject}")]


def excluded(path):
    parts = path.parts
    return "tests" in parts or "control_file" in parts or "writer" in parts


def count(root, area):
    totals = {f: 0 for f in FIELDS}
    hits = []
    pats = {f: patterns(f) for f in FIELDS}
    for path in sorted((root / area).rglob("*")):
        if path.suffix not in (".cpp", ".hpp") or excluded(path.relative_to(root)):
            continue
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            code = line.split("//", 1)[0]
            for f, ps in pats.items():
                k = sum(len(p.findall(code)) for p in ps)
                if k:
                    totals[f] += k
                    hits.append(f"{path.relative_to(root)}:{n}: [{f}] {line.strip()}")
    return totals, hits


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")
    for area in ("refinement", "programs"):
        totals, hits = count(root, area)
        print(f"{area}: {sum(totals.values())}  " + " ".join(f"{f} {v}" for f, v in totals.items() if v))
        for h in hits:
            print("   ", h)


if __name__ == "__main__":
    main()
