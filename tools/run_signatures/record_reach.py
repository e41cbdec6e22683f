#!/usr/bin/env python3
"""Reports which records of the parameter store each source file of the refinement program
reaches through its includes.

The records are the eight that the run record holds for refinement/dims (Limits_Type,
Model_Type, Patterns_Type, Reflections_Type, Laue_Lists_Type, Profile_Work_Type,
Cycle_Setup_Type, Lsq_Work_Type); the header that defines each is found by its
`struct <Name> {`, wherever it is. For every .cpp under refinement/ (tests left out) the
script follows the chains of `#include "..."` (from the tree's root, else from the file's
folder; <...> includes are the system's) and reports the records whose headers it reaches,
and whether it reaches the run record (Run_Type) itself. A file that reaches a record's
header is rebuilt when that header changes.

Usage: tools/run_signatures/record_reach.py [ROOT] [--list all|run|files] [--touch HEADER]
                                            [--names]
  ROOT     the source tree (default: the tree this script is in)
  --list all    also print the files that reach every record
  --list run    also print the files that reach the run record
  --list files  also print every file with the records it reaches
  --touch HEADER  print the files that reach HEADER (a path from ROOT): what a change to it
                  rebuilds among these sources
  --names  with --list: give beside each file the records it names itself (their type
           names, or a run record's member of that record) when they differ from those it
           reaches

Conditional includes are followed as if every condition held: the counts are an upper
bound of what the compiler reads.
"""
import os
import re
import sys
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from count_run_params import strip_code  # noqa: E402

RECORDS = ["Limits_Type", "Model_Type", "Patterns_Type", "Reflections_Type", "Laue_Lists_Type",
           "Profile_Work_Type", "Cycle_Setup_Type", "Lsq_Work_Type"]
SHORT = {"Limits_Type": "Li", "Model_Type": "Mo", "Patterns_Type": "Pa", "Reflections_Type": "Re",
         "Laue_Lists_Type": "La", "Profile_Work_Type": "Pw", "Cycle_Setup_Type": "Cs",
         "Lsq_Work_Type": "Ls"}
# The run record's members of the records (run.Model, ...), so that a use through the run
# counts as naming the record.
MEMBERS = {"Limits_Type": "Limits", "Model_Type": "Model", "Patterns_Type": "Patterns",
           "Reflections_Type": "Reflections", "Laue_Lists_Type": "Laue",
           "Profile_Work_Type": "Profile_Work", "Cycle_Setup_Type": "Cycle_Setup",
           "Lsq_Work_Type": "Lsq"}
RUN = "Run_Type"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def headers_of(root):
    """Every header of the tree that a source of refinement/ may include (paths from root)."""
    out = []
    for top in ("refinement", "library", "programs", "kit"):
        for d, dirs, files in os.walk(os.path.join(root, top)):
            dirs[:] = [x for x in dirs if x != "build"]
            for f in files:
                if f.endswith((".hpp", ".h", ".inc")):
                    out.append(os.path.relpath(os.path.join(d, f), root))
    return out


def sources(root):
    """The .cpp files of refinement/, tests left out, as paths from root."""
    out = []
    for d, dirs, files in os.walk(os.path.join(root, "refinement")):
        dirs[:] = [x for x in dirs if x not in ("tests", "build")]
        for f in files:
            if f.endswith(".cpp"):
                out.append(os.path.relpath(os.path.join(d, f), root))
    return sorted(out)


def read(root, rel):
    with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
        return f.read()


class Tree:
    def __init__(self, root):
        self.root = root
        self.direct = {}
        self.closure = {}

    def includes(self, rel):
        """The files that `rel` includes directly, resolved to paths from the root."""
        if rel not in self.direct:
            found = []
            for name in INCLUDE.findall(read(self.root, rel)):
                for cand in (name, os.path.normpath(os.path.join(os.path.dirname(rel), name))):
                    if os.path.isfile(os.path.join(self.root, cand)):
                        found.append(cand)
                        break
            self.direct[rel] = found
        return self.direct[rel]

    def reached(self, rel):
        """Every file that `rel` reaches through its includes, itself included."""
        if rel in self.closure:
            return self.closure[rel]
        seen, todo = {rel}, [rel]
        while todo:
            f = todo.pop()
            for g in self.includes(f):
                if g not in seen:
                    seen.add(g)
                    todo.append(g)
        self.closure[rel] = seen
        return seen


def definers(root):
    """{type name: header that defines it} of the records and of the run record."""
    out = {}
    wanted = RECORDS + [RUN]
    for h in headers_of(root):
        if not h.startswith("refinement/"):
            continue
        text = strip_code(read(root, h))
        for t in wanted:
            if re.search(r'\bstruct\s+' + t + r'\s*(?:final\s*)?\{', text):
                out[t] = h
    return out


def named(root, rel):
    """The records that the file names itself."""
    text = strip_code(read(root, rel))
    out = set()
    for t in RECORDS:
        if re.search(r'\b' + t + r'\b', text) or re.search(r'(?:\.|->)\s*' + MEMBERS[t] + r'\b(?!\s*\()', text):
            out.add(t)
    return out


def label(recs):
    return " ".join(SHORT[t] for t in RECORDS if t in recs) or "-"


def main(argv):
    args = list(argv)
    listing = None
    touch = None
    names = "--names" in args
    if names:
        args.remove("--names")
    if "--list" in args:
        i = args.index("--list")
        listing = args[i + 1]
        del args[i:i + 2]
    if "--touch" in args:
        i = args.index("--touch")
        touch = args[i + 1]
        del args[i:i + 2]
    root = os.path.abspath(args[0]) if args else os.path.abspath(
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

    where = definers(root)
    missing = [t for t in RECORDS if t not in where]
    if missing:
        sys.exit("record_reach: no header defines " + ", ".join(missing))
    tree = Tree(root)
    files = sources(root)

    if touch:
        hits = [f for f in files if touch in tree.reached(f)]
        print(f"{len(hits)} of {len(files)} sources of refinement/ (tests left out) reach {touch}")
        for f in hits:
            print("  " + f)
        return

    rows = []
    for f in files:
        r = tree.reached(f)
        recs = {t for t in RECORDS if where[t] in r}
        rows.append((f, recs, where[RUN] in r if RUN in where else False))

    print("Records and the headers that define them:")
    for t in RECORDS:
        print(f"  {SHORT[t]}  {t:<18} {where[t]}")
    if RUN in where:
        print(f"      {RUN:<18} {where[RUN]}")
    n = len(rows)
    every = [x for x in rows if len(x[1]) == len(RECORDS)]
    run = [x for x in rows if x[2]]
    print(f"\nSources of refinement/ (tests left out): {n}")
    print(f"  reach every record:    {len(every)}")
    print(f"    of them through the run record: {sum(1 for x in every if x[2])}")
    print(f"  reach the run record:  {len(run)}")
    hist = Counter(len(x[1]) for x in rows)
    print("  records reached: " + ", ".join(f"{k}: {hist[k]}" for k in sorted(hist)))
    per = Counter(t for x in rows for t in x[1])
    print("  files reaching each record: " + ", ".join(f"{SHORT[t]} {per[t]}" for t in RECORDS))

    if listing:
        pick = {"all": every, "run": run, "files": rows}[listing]
        print()
        for f, recs, has_run in pick:
            extra = ""
            if names:
                own = named(root, f)
                if own != recs:
                    extra = "   names: " + label(own)
            print(f"  {f:<60} {'run ' if has_run else '    '}{label(recs)}{extra}")


if __name__ == "__main__":
    main(sys.argv[1:])
