#!/usr/bin/python3
"""Checks the magnetic lines of the control-file writer against gfortran.

Each case puts chosen values into a line of one of the magnetic control files of the
reader's tests (values that round at the last digit, negative values that print as zero,
values too wide for their field), lets our reader read the file and our writer write it
back (pcr_rewrite_driver.cpp, compiled against the static libraries of the build folder),
and has gfortran write the same values with the edit descriptors of that line of the
layout. The records gfortran writes must appear, as consecutive lines, in the file our
writer wrote. A line whose comment is empty is written without its trailing blanks; the
check trims the first record of such a case in the same way.

Usage: /usr/bin/python3 tools/control_file/gfortran_formats.py [--build DIR] [--keep DIR]
Needs gfortran and g++ (gfortran only for this check: no test needs it). Prints one line
per case and ends with status 1 when a case differs.
"""
import argparse
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
FIXTURES = ROOT / "refinement/control_file/tests/data"


class Case:
    """One line kind: the fixture, the replacements of its lines, the Fortran format of the
    written line and its items (Fortran expressions), whether the first record is trimmed."""

    def __init__(self, name, fixture, edits, fmt, items, trim_first=False, wide=None):
        self.name, self.fixture, self.edits = name, fixture, edits
        self.fmt, self.items, self.trim_first = fmt, items, trim_first
        # The writer puts a number that is too wide for its field, or that would touch the
        # field before it, in the narrowest field that holds it after a blank, so that the
        # reader takes it back: `wide` is the format with those fields written 1X,F0.d (F0.d
        # at the start of a record, where no field comes before it).
        self.wide = wide


def r(v):
    """A default real literal of the decimal text v, as the reader would take it."""
    return v if ("." in v or "e" in v) else v + ".0"


def s(v):
    return "'" + v.replace("'", "''") + "'"


# Values of the atom lines: rounding at the last digit (0.123455 is below the half in
# single precision, 0.999996 rounds up to 1.00000), negative values that print as zero,
# and values wider than their field (asterisks).
MAG_ATOM = ("Fe     MFE3   1   1 -0.000004 0.123456 0.999996 12.34567 0.333333 -12.3456 -0.0004 99999.0",
            ["-0.000004", "0.123456", "0.999996", "12.34567", "0.333333", "-12.3456", "-0.0004", "99999.0"])
MAG_SECOND = ("  -0.0005  0.0015  0.00025  1.23456 -9.8765  0.0 0.123456789",
              ["-0.0005", "0.0015", "0.00025", "1.23456", "-9.8765", "0.0", "0.123456789"])

CASES = [
    Case("magnetic atom lines (Jbt 1)", "mag_matrices.pcr",
         [("Fe     MFE3   1   1  0.1000 0.2000 0.3000  0.2000 1.0000  2.2000  0.0000  1.0000",
           MAG_ATOM[0]),
          ("   0.0000  0.5000  0.0000  0.0000  0.0000  0.0000  0.2500", MAG_SECOND[0])],
         "(a,1x,a,i3,1x,i2,1x,4f8.5,f9.5,3f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/tr2,6f8.2,f9.2)",
         [s("Fe    "), s("MFE3"), "1", "1"] + [r(v) for v in MAG_ATOM[1]] + [s("")] +
         [r(v) for v in ("0", "0", "0", "0", "0", "21", "0", "0")] + [r(v) for v in MAG_SECOND[1]] +
         [r("0")] * 7, trim_first=True,
         wide="(a,1x,a,i3,1x,i2,1x,3f8.5,1x,f0.5,f9.5,2f8.3,1x,f0.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/"
              "tr2,6f8.2,f9.2)"),
    Case("conical atom lines (Jbt 5)", "mag_conical.pcr",
         [("Fe     MFE3   1   1  0.1000 0.2000 0.3000  0.2000 1.0000  2.2000 30.0000  0.0000",
           "Fe     MFE3   1   1  0.5000049 0.25 0.75 0.5 1.0 2.2000049 -179.99951 359.9995"),
          ("  10.0000 20.0000  0.0000  0.0000  0.0000  0.0000  0.0000",
           "  -0.0004999 1234.5678 0.0 0.0 0.0 0.0 -0.5")],
         "(a,1x,a,i3,1x,i2,1x,4f8.5,f9.5,3f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/tr2,6f8.2,f9.2)",
         [s("Fe    "), s("MFE3"), "1", "1"] +
         [r(v) for v in ("0.5000049", "0.25", "0.75", "0.5", "1.0", "2.2000049", "-179.99951", "359.9995")] +
         [s("")] + [r("0")] * 8 + [r(v) for v in ("-0.0004999", "1234.5678", "0", "0", "0", "0", "-0.5")] +
         [r("0")] * 7, trim_first=True,
         wide="(a,1x,a,i3,1x,i2,1x,4f8.5,f9.5,f8.3,1x,f0.3,f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,f8.3,1x,f0.3,4f8.3,"
              "f9.5/tr2,6f8.2,f9.2)"),
    Case("magnetic parameters of a crystal-plus-magnetic atom", "mag_crystal_matrices.pcr",
         [("    2.20000  30.00000  45.00000   0.00000   0.00000   0.00000   0.00000 <-MagPar",
           "   -0.000004 123.456785 -45.000005 99999.99 -0.00001 0.5 1234.56789")],
         "(2X,7F10.5,A,/,2X,7F10.2)",
         [r(v) for v in ("-0.000004", "123.456785", "-45.000005", "99999.99", "-0.00001", "0.5", "1234.56789")] +
         [s(" <-MagPar")] + [r(v) for v in ("21", "0", "0", "0", "0", "0", "0")],
         wide="(2X,3F10.5,1X,F0.5,2F10.5,1X,F0.5,A,/,2X,7F10.2)"),
    Case("site line of a crystal-plus-magnetic atom", "mag_crystal_matrices.pcr",
         [("Fe     MFE3      1  1   0.10000   0.20000   0.30000   0.20000   1.00000    3    0",
           "Fe     MFE3      1  1  -0.0000049 0.6666667 0.3333333 0.123455 1.000005    3    0")],
         "(a,1x,a,3x,i4,1x,i2,1x,5f10.5,2i5,2x,a/22x,5f10.2)",
         [s("Fe    "), s("MFE3"), "1", "1"] +
         [r(v) for v in ("-0.0000049", "0.6666667", "0.3333333", "0.123455", "1.000005")] + ["3", "0", s("")] +
         [r("0")] * 5, trim_first=True),
    Case("betas of a crystal-plus-magnetic atom", "mag_crystal_matrices.pcr",
         [("    0.00100   0.00100   0.00100   0.00000   0.00000   0.00000 <-Betas",
           "    0.000015 -0.0000051 0.0012345 -0.0000049 0.00000499 0.0")],
         "(2X,6F10.5,A,/,2X,6F10.2)",
         [r(v) for v in ("0.000015", "-0.0000051", "0.0012345", "-0.0000049", "0.00000499", "0.0")] +
         [s(" <-Betas")] + [r("0")] * 6),
    Case("propagation vector and its codes", "mag_shubnikov_ops.pcr",
         [("   0.1000000   0.0000000   0.0000000          Propagation Vector  1",
           "   0.3333333  -0.6666667   0.12345675          Propagation Vector  1")],
         "(3F12.7,10X,A,I2,/,3F12.6)",
         [r(v) for v in ("0.3333333", "-0.6666667", "0.12345675")] + [s("Propagation Vector "), "1"] +
         [r(v) for v in ("0", "0", "0")]),
    Case("chiral fraction and its code", "mag_shubnikov_ops.pcr",
         [("       0.75000      41.00000", "       0.3333349      41.00000")],
         "(2F14.5)", [r("0.3333349"), r("41")]),
    Case("populations of a chiral domain", "mag_shubnikov_ops.pcr",
         [("MAGDOM u,v,w,1 : 0.6 0.4 31.0 0.0", "MAGDOM u,v,w,1 : 0.6666667 0.3333333 31.0 0.0")],
         "(a,2F10.5,2F8.2)", [s("MAGDOM u,v,w,1 :"), r("0.6666667"), r("0.3333333"), r("31"), r("0")]),
    Case("operator and magnetic matrix with its phase", "mag_matrices.pcr",
         [("   0   1   0   1   0   0   0   0   1   0.500000", "   0   1   0   1   0   0   0   0   1   0.1234565"),
          ("  -1   0   0   0   1   0   0   0  -1   0.000000\n   1   0   0   0  -1   0   0   0   1   0.250000",
           "  -1   0   0   0   1   0   0   0  -1  -0.0000004\n   1   0   0   0  -1   0   0   0   1   0.9999996")],
         "(3(3I4,F12.6),/,9I4,F12.6,/,9I4,F12.6,/,3(3I4,F12.6),/,9I4,F12.6,/,9I4,F12.6)",
         ["1", "0", "0", r("0"), "0", "1", "0", r("0"), "0", "0", "1", r("0"),
          "1", "0", "0", "0", "1", "0", "0", "0", "1", r("0"),
          "0", "1", "0", "1", "0", "0", "0", "0", "1", r("0.1234565"),
          "-1", "0", "0", r("0"), "0", "1", "0", r("0.5"), "0", "0", "-1", r("0.5"),
          "-1", "0", "0", "0", "1", "0", "0", "0", "-1", r("-0.0000004"),
          "1", "0", "0", "0", "-1", "0", "0", "0", "1", r("0.9999996")]),
    Case("time reversal of 48 operators, 25 to a line", "mag_time_reversal.pcr", [],
         "(25I3)", ["1" if k % 2 == 0 else "-1" for k in range(25)] +
         ["-1" if k % 2 == 0 else "1" for k in range(23)]),
    Case("counts and indicators of basis functions", "mag_basis.pcr", [],
         "(5I6,/,a,/,12I3)", ["2", "2", "2", "-1", "2", s("! Real(0)-Imaginary(1) indicator for Ci"), "0", "1"]),
    Case("rotation of a multipole frame", "mag_time_reversal.pcr",
         [(" 45.0000    0.0000  0.0000  0.0000", " -123.45675    0.0000  0.0000  0.0000")],
         "(F8.4,2X,3F8.4)", [r("-123.45675"), r("0"), r("0"), r("1")], wide="(F0.4,2X,3F8.4)"),
    Case("rotation of a multipole frame that fits its field", "mag_time_reversal.pcr",
         [(" 45.0000    0.0000  0.0000  0.0000", " -99.99994    0.0000  0.0000  0.0000")],
         "(F8.4,2X,3F8.4)", [r("-99.99994"), r("0"), r("0"), r("1")]),
]


def compile_driver(build, work):
    libs = sorted(str(p) for area in ("refinement", "library") for p in (build / area).rglob("*.a"))
    exe = work / "pcr_rewrite_driver"
    cmd = ["g++", "-std=c++20", "-O1", "-fopenmp", "-I", str(ROOT), str(ROOT / "tools/control_file/pcr_rewrite_driver.cpp"),
           "-o", str(exe), "-Wl,--start-group", *libs, "-Wl,--end-group", "-llapack", "-lz", "-ljpeg"]
    subprocess.run(cmd, check=True)
    return exe


def written_file(exe, work, case):
    folder = work / ("case_%d" % CASES.index(case))
    folder.mkdir()
    text = (FIXTURES / case.fixture).read_text()
    for old, new in case.edits:
        if old not in text:
            raise SystemExit("%s: line not in %s: %r" % (case.name, case.fixture, old))
        text = text.replace(old, new, 1)
    (folder / "job.pcr").write_text(text)
    (folder / "pbso4.dat").write_text("data\n")
    run = subprocess.run([str(exe), str(folder)], capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit("%s: the reader or the writer failed:\n%s" % (case.name, run.stderr))
    return (folder / "job.pcr").read_text().split("\n")


def gfortran_records(work):
    """The records gfortran writes for each case, by case."""
    lines = ["program formats", "  implicit none"]
    for k, c in enumerate(CASES):
        lines.append("  write(*,'(a)') '@@%d'" % k)
        items = ", &\n    ".join(c.items)
        lines.append("  write(*,'%s') &\n    %s" % ((c.wide or c.fmt).replace("'", "''"), items))
    lines.append("end program formats")
    src = work / "formats.f90"
    src.write_text("\n".join(lines) + "\n")
    exe = work / "formats"
    subprocess.run(["gfortran", "-ffree-line-length-none", str(src), "-o", str(exe)], check=True)
    out = subprocess.run([str(exe)], capture_output=True, text=True, check=True).stdout.split("\n")
    records, current = {}, None
    for line in out:
        if line.startswith("@@"):
            current = int(line[2:])
            records[current] = []
        elif current is not None:
            records[current].append(line)
    for k in records:
        while records[k] and records[k][-1] == "":
            records[k].pop()
    return records


def contains(lines, block):
    n = len(block)
    return any(lines[i:i + n] == block for i in range(len(lines) - n + 1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=str(ROOT / "build/release"))
    ap.add_argument("--keep", help="folder kept with the programs and the written files")
    args = ap.parse_args()
    for tool in ("gfortran", "g++"):
        if shutil.which(tool) is None:
            raise SystemExit("%s is not installed" % tool)
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(args.keep) if args.keep else pathlib.Path(tmp)
        work.mkdir(parents=True, exist_ok=True)
        exe = compile_driver(pathlib.Path(args.build), work)
        expected = gfortran_records(work)
        failures = 0
        for k, c in enumerate(CASES):
            block = list(expected[k])
            if c.trim_first and block:
                block[0] = block[0].rstrip()
            lines = written_file(exe, work, c)
            ok = contains(lines, block)
            failures += 0 if ok else 1
            print("%-4s %s (%s, %s%s)" % ("ok" if ok else "DIFF", c.name, c.fixture, c.fmt,
                                          "; too wide: " + c.wide if c.wide else ""))
            if not ok:
                print("  gfortran:\n" + "\n".join("    |" + l + "|" for l in block))
        print("%d of %d cases agree with gfortran" % (len(CASES) - failures, len(CASES)))
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
