#!/usr/bin/python3
"""Pins the damaged copies of the console programs' example inputs that every reader must
refuse at their line: one NUL byte inside a number of a data line, one line made 1 MiB long
by letters inside that number, and that number written with a decimal comma.

For each input of the table below (a data line of a file that a program's example reads)
the script finds the first number with a decimal point on the line and writes one row of
refinement/examples_check/tests/data/bad_byte_cases.txt:

    program <TAB> example <TAB> arguments <TAB> stdin <TAB> file <TAB> line <TAB> results <TAB> ends
            <TAB> column <TAB> text

`column` is the position (from 1) of that decimal point and `text` the line as the example
holds it, so that the test sees when an example changed under it. The test makes the three
copies itself from the row (the 1 MiB one is not kept in the tree):

    nul    a NUL byte after the point          5.417  ->  5.<NUL>417
    long   1 MiB of 'x' after the point        5.417  ->  5.xxxx...xxxx417
    comma  the point made a comma              5.417  ->  5,417

Run:  /usr/bin/python3 tools/bad_bytes/make_bad_byte_cases.py [--write DIR]
With --write, also writes the copies, one folder per case (DIR/<program>_<file>_<kind>),
to be tried by hand.
"""
import os
import re
import shutil
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
EXAMPLES = os.path.join(ROOT, "examples")
TABLE = os.path.join(ROOT, "refinement", "examples_check", "tests", "data", "bad_byte_cases.txt")
LONG = 1 << 20

# program, example folder, arguments, file fed on standard input ("" for none), the
# damaged file, the data line (from 1), the result files the refused run must leave as they
# were (blank-separated), and how the run ends: "fails" (a non-zero status), or "asks" for a
# program that refuses the file at its prompt and asks for another (denvaro's calculator).
KS2K = "pbso4.pcr pbso4.prf"
SORVANE = "pyrite.int pyrite.rej"
TAVRIN = "sns_sol.qkd sns.vesta"
FOURIER = "pyrite.bin pyrite.pks pyrite.pgrid"
STRAVEL = "fcc_ideal.dat"
TORVANE = "pbso4.fch pbso4_fch.qkd"
DUNVAREL = "incommensurate_i.kup"
BRIMSEL = "so4.tpcr"
TESSIVAR = "pnma_4c_x.ks"
CASES = [
    ("ks2k", "pbso4_xray", "pbso4", "", "pbso4.dat", 300, KS2K, "fails"),
    ("sorvane", "sorvane", "pyrite", "", "pyrite.red", 4, SORVANE, "fails"),
    ("sorvane", "sorvane", "pyrite", "", "pyrite.hkl", 273, SORVANE, "fails"),
    ("tavrin", "tavrin", "sns", "", "sns.qkd", 3, TAVRIN, "fails"),
    ("tavrin", "tavrin", "sns", "", "sns.qkd", 6, TAVRIN, "fails"),
    ("tavrin", "tavrin", "sns", "", "sns.hkl", 59, TAVRIN, "fails"),
    ("fourier", "fourier", "pyrite", "", "pyrite.inp", 6, FOURIER, "fails"),
    ("fourier", "fourier", "pyrite", "", "pyrite.inp", 10, FOURIER, "fails"),
    ("fourier", "fourier", "pyrite", "", "pyrite.fou", 79, FOURIER, "fails"),
    ("stravel", "stravel", "fcc_ideal.svl", "", "fcc_ideal.svl", 5, STRAVEL, "fails"),
    ("stravel", "stravel", "fcc_ideal.svl", "", "fcc_ideal.svl", 19, STRAVEL, "fails"),
    ("torvane", "torvane", "pbso4", "", "pbso4.qkd", 2, TORVANE, "fails"),
    ("torvane", "torvane", "pbso4", "", "pbso4.qkd", 5, TORVANE, "fails"),
    ("sorbanel", "sorbanel", "nickel calcp", "", "nickel.qkd", 12, "nickel.prf nickel_pairs.lst nickel_cmp_gr.dat", "fails"),
    ("sorbanel", "sorbanel", "nickel calcp", "", "nickel.qkd", 15, "nickel.prf nickel_pairs.lst nickel_cmp_gr.dat", "fails"),
    ("sorbanel", "sorbanel", "nickel_fit", "", "nickel_fit.dat", 100, "nickel_fit_new.qkd nickel_fit.prf nickel_fit.cif", "fails"),
    ("dunvarel", "dunvarel", "incommensurate_i", "", "incommensurate_i.sat", 4, DUNVAREL, "fails"),
    ("dunvarel", "dunvarel", "incommensurate_i", "", "incommensurate_i.sat", 20, DUNVAREL, "fails"),
    ("obtaris", "obtaris", "-fil run_belsk", "", "data/001001", 22, "belsk_001001.xys", "fails"),
    ("brimsel", "brimsel", "so4", "", "so4.qkd", 2, BRIMSEL, "fails"),
    ("brimsel", "brimsel", "so4", "", "so4.qkd", 7, BRIMSEL, "fails"),
    ("tessivar", "tessivar", "pnma_4c_x", "", "pnma_4c_x.smb", 3, TESSIVAR, "fails"),
    ("tessivar", "tessivar", "pnma_4c_x", "", "pnma_4c_x.smb", 5, TESSIVAR, "fails"),
    ("denvaro", "denvaro", "", "batio3_geometry.script", "batio3.qkd", 7, "", "asks"),
]

NUMBER = re.compile(r"[0-9]\.[0-9]")


def example_line(example, file, line):
    with open(os.path.join(EXAMPLES, example, file), "rb") as f:
        lines = f.read().decode("ascii").split("\n")
    return lines[line - 1].rstrip("\r")


def point_column(text):
    m = NUMBER.search(text)
    if m is None:
        raise SystemExit("no number with a decimal point in '%s'" % text)
    return m.start() + 2


def damaged(text, column, kind):
    before, after = text[: column], text[column:]
    if kind == "nul":
        return before + "\0" + after
    if kind == "long":
        return before + "x" * LONG + after
    return text[: column - 1] + "," + after


def write_copies(folder):
    for program, example, _, _, file, line, _, _ in CASES:
        text = example_line(example, file, line)
        column = point_column(text)
        for kind in ("nul", "long", "comma"):
            target = os.path.join(folder, "%s_%s_%d_%s" % (program, file.replace("/", "_"), line, kind))
            shutil.rmtree(target, ignore_errors=True)
            shutil.copytree(os.path.join(EXAMPLES, example), target)
            path = os.path.join(target, file)
            with open(path, "rb") as f:
                lines = f.read().split(b"\n")
            lines[line - 1] = damaged(text, column, kind).encode("ascii")
            with open(path, "wb") as f:
                f.write(b"\n".join(lines))


def main():
    rows = []
    for program, example, arguments, stdin, file, line, results, ends in CASES:
        text = example_line(example, file, line)
        if "\t" in text:
            raise SystemExit("a tab in line %d of %s" % (line, file))
        rows.append("\t".join([program, example, arguments, stdin, file, str(line), results, ends,
                               str(point_column(text)), text]))
    with open(TABLE, "w") as f:
        f.write("\n".join(rows) + "\n")
    if len(sys.argv) == 3 and sys.argv[1] == "--write":
        write_copies(sys.argv[2])


if __name__ == "__main__":
    main()
