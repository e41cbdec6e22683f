#!/usr/bin/env python3
"""Pins the formatter and the formatted reader to gfortran: writes a Fortran program
with a table of write statements (or, with --read, of read statements), runs it with
gfortran, and prints the C++ table of cases used by
library/text/tests/test_fortran_format.cpp: for writes (format, items, expected
records), for reads (format, record, kind of item, whether gfortran reads it, value read).

    python3 tools/fortran_format_cases/generate.py > library/text/tests/fortran_format_cases.inc
    python3 tools/fortran_format_cases/generate.py --read > library/text/tests/fortran_read_cases.inc
"""
import os
import subprocess
import sys
import tempfile

def i4(v): return ("%d" % v, "%d" % v)
def i8(v): return ("%d_8" % v, "std::int64_t{%d}" % v)
def r4(v): return ("%s" % v if "e" in v or "." in v else v + ".0", v + ("f" if ("." in v or "e" in v) else ".0f"))
def r8(v):
    f = v.replace("e", "d") if "e" in v else v + "d0"
    return (f, v if ("." in v or "e" in v) else v + ".0")
def s(v): return ("'%s'" % v.replace("'", "''"), '"%s"' % v.replace('"', '\\"'))
def l(v): return (".true." if v else ".false.", "true" if v else "false")
INF4 = ("ieee_value(1.0, ieee_positive_inf)", "std::numeric_limits<float>::infinity()")
NINF4 = ("ieee_value(1.0, ieee_negative_inf)", "-std::numeric_limits<float>::infinity()")
NAN4 = ("ieee_value(1.0, ieee_quiet_nan)", "std::numeric_limits<float>::quiet_NaN()")
NZ4 = ("-0.0", "-0.0f")
HUGE4 = ("huge(1.0)", "std::numeric_limits<float>::max()")
HUGE8 = ("huge(1.0d0)", "std::numeric_limits<double>::max()")
TINY4 = ("tiny(1.0)", "std::numeric_limits<float>::min()")

CASES = []
def case(fmt, *items):
    CASES.append((fmt, list(items)))

# I
for v in (0, 7, -7, 1234, -1234, 12345, 2147483647, -2147483647):
    for f in ("(i5)", "(i0)", "(i5.3)", "(i3)", "(i12)"):
        case(f, i4(v))
case("(i4.0)", i4(0)); case("(i0.0)", i4(0)); case("(i1)", i4(-1)); case("(sp,i5)", i4(12)); case("(i20)", i8(-9223372036854775807))
# F
for v in ("0.0", "0.5", "-0.5", "0.125", "0.375", "0.25", "1.5", "-1.5", "2.5", "99.95", "-99.95", "1234.5678", "0.0005", "0.0015", "1e10", "-1e-10", "123456.7"):
    for f in ("(f8.3)", "(f5.2)", "(f4.3)", "(f10.0)", "(f0.3)", "(f6.1)", "(f12.6)"):
        case(f, r4(v))
for v in ("0.05", "0.25", "2.0005", "0.1", "1e15", "3.141592653589793", "-2.5e-8"):
    for f in ("(f10.1)", "(f20.15)", "(f10.4)", "(f0.2)"):
        case(f, r8(v))
case("(f8.2)", NZ4); case("(f5.2)", ("-0.001", "-0.001f")); case("(f8.3)", HUGE4); case("(f0.0)", r4("0.0")); case("(f0.1)", r4("0.04"))
case("(f3.0)", r8("0.4")); case("(f0.0)", r8("-0.4")); case("(f0.2)", r8("-0.004")); case("(g0)", r8("0.0")); case("(g0)", r8("-2.0")); case("(f2.0)", r8("0.4")); case("(f1.0)", r8("0.4"))
for v in (INF4, NINF4, NAN4):
    for f in ("(f8.2)", "(f3.1)", "(f2.1)", "(f10.3)", "(e12.4)", "(g12.4)", "(es9.2)", "(f0.3)", "(e0.3)", "(g0)", "(g0.3)", "(sp,f9.2)", "(sp,f4.1)"):
        case(f, v)
# E, D, ES, EN
for v in ("0.0", "1234.5", "-1234.5", "1.0", "0.1", "9.9999", "0.99995", "1e-5", "6.02e23", "-1e-38", "3.3e38"):
    for f in ("(e12.4)", "(e10.4)", "(e9.3)", "(e15.7)", "(e12.4e3)", "(es12.4)", "(es10.3)", "(en12.3)", "(e0.3)", "(es0.3)", "(1pe12.4)", "(2pe12.4)", "(-1pe12.4)"):
        case(f, r4(v))
for v in ("1e123", "1e-123", "1e300", "-2.5e-300", "1.0", "123456789.125"):
    for f in ("(e12.4)", "(d12.4)", "(es12.4)", "(e14.5e3)", "(es25.16e3)", "(e10.4)"):
        case(f, r8(v))
case("(es9.2)", HUGE8); case("(e12.4)", TINY4); case("(es12.4)", NZ4); case("(e8.3)", r4("-1.0"))
# G
for v in ("0.0", "1234.5", "9999.6", "99999.0", "0.01", "0.1", "0.099999", "0.5", "1.0", "123456.7", "999999.5", "1e-5", "-42.25", "1e10"):
    for f in ("(g12.4)", "(g14.6)", "(g10.3)", "(g15.5e3)", "(g0)", "(g0.3)", "(1pg12.4)"):
        case(f, r4(v))
for v in ("1.5", "0.1", "1e100", "-1e-100", "123456789.0"):
    for f in ("(g25.16)", "(g0)", "(g12.4)"):
        case(f, r8(v))
case("(g10.3)", i4(5)); case("(g0)", i4(-12)); case("(g10.3)", s("ab")); case("(g0)", s("txt")); case("(g0)", l(True)); case("(g5.1)", l(False))
# Scale factor with F
case("(1p,f8.3)", r4("1.5")); case("(-1p,f8.3)", r4("1234.5")); case("(2pf10.2)", r8("0.125")); case("(1pe12.4,f8.3)", r4("1234.5"), r4("1.5"))
# A, L, B, O, Z
case("(a)", s("abc")); case("(a3)", s("abcdef")); case("(a8)", s("abc")); case("(a0)", s("abc")) if False else None
case("(l3)", l(True)); case("(l1)", l(False)); case("(l)", l(True))
case("(z8)", i4(255)); case("(b8)", i4(5)); case("(o8)", i4(8)); case("(z8.4)", i4(10)); case("(z0)", i4(-1)); case("(b0)", i4(0))
# Sign control
case("(sp,f6.2,ss,f6.2,s,f6.2)", r4("1.5"), r4("1.5"), r4("1.5")); case("(sp,e12.4)", r4("1.5")); case("(sp,es10.2)", r4("0.0")); case("(sp,g12.4)", r4("1.5"))
# Positioning, literals, groups, reversion, records
case("(a,3x)", s("a")); case("(a,3x,a)", s("a"), s("b")); case("(a,t10,a,tl3,a)", s("abc"), s("def"), s("X"))
case("(a,tr2,a)", s("a"), s("b")); case("(t5,a,t1,a)", s("x"), s("y")); case("(a,t2,a)", s("abc"), s("Z"))
case('(i3,"lit",i3)', i4(1), i4(2)); case('(i3,"lit",i3)', i4(1)); case('(i3,:,"lit",i3)', i4(1)); case("('it''s',i2)", i4(3))
case('("a",/,"b")'); case("(a)"); case("(i3)"); case("(/)"); case("(2/)"); case("(a,/)", s("x"))
case("(3(i3,1x))", *[i4(k) for k in range(1, 8)])
case("(a,2(i2,:,','))", s("x"), i4(1), i4(2)); case("(a,2(i2,:,','))", s("x"), i4(1))
case("(2(i2,1x),a)", i4(1), i4(2), s("z"), i4(3))
case("(i2,2(i2,1x),a)", i4(1), i4(2), i4(3), s("z"), i4(4), i4(5), s("y"))
case("(i2,(i3),i4)", *[i4(k) for k in range(1, 7)])
case("(a,2(1x,2(i1,'-')))", s("q"), *[i4(k) for k in range(1, 9)])
case("(*(i3))", *[i4(k) for k in range(1, 6)])
case("(5hHello,i3)", i4(4)); case("(1x,a,i4)", s("n="), i4(12))
case("(a,2f8.3,i5)", s("v"), r4("1.25"), r8("2.5"), i4(7))
case("(3f6.2)", r4("1.0"), r4("2.0"), r4("3.0"), r4("4.0"))
# List-directed output
L = "*"
for v in ("1.0", "0.1", "1e10", "1e-10", "-3.5", "123456.7", "0.01", "0.0", "99999999.0", "1e8", "0.099999", "-1.0", "1.5e-40"):
    case(L, r4(v))
for v in ("1.0", "0.1", "123456789.0", "1e-10", "1e100", "-0.5", "0.0", "2.5e-310"):
    case(L, r8(v))
case(L, i4(5)); case(L, i4(-2147483647)); case(L, i8(1)); case(L, s("ab")); case(L, s("ab"), s("cd")); case(L, s("ab"), i4(1))
case(L, i4(1), s("ab")); case(L, i4(1), i4(2)); case(L, r4("1.0"), r4("2.0")); case(L, l(True)); case(L, l(False), i4(3))
case(L, INF4, NAN4); case(L, NINF4); case(L, s("x="), r8("1.5"), s(" y="), i4(2))
case(L)

# Formatted and list-directed reads: (format, record, kind), kind r8, r4, i4 or a4
# (a text of length 4).
READS = []
def read(fmt, record, kind="r8"):
    READS.append((fmt, record, kind))

for rec in (".", "-.", "+.", "+", "-", ".E5", "E1", "e", "d5", "+e5", "-.e-2", "1E", "1d", "1+", "1-", "1e+", "1.5E", "1.5d-",
            "1.5", "-.5", "1.5+3", "1.5-3", "1.e5", ".5e-1", "+1", "-0", "", "   ", "1.5d2", "1.5q2", "1 5", "1.5.", "..",
            "1e5.", "0x10", "inf", "-Infinity", "nan", "1E1E", "1e 5", "--1", "1.5e+-3"):
    read("(f10.0)", rec)
for rec in ("12345", "1.2345", "-12", "12e1", "-", "."):
    read("(f8.3)", rec)
read("(bz,f6.0)", "1 5"); read("(bz,f6.0)", "1"); read("(bz,i3)", "1", "i4"); read("(bz,i4)", " 1 2", "i4")
read("(2pf8.0)", "1.5"); read("(-1pf8.0)", "1.5e0"); read("(e10.0)", "."); read("(d10.0)", "1d"); read("(g10.0)", "E1")
read("(f10.0)", "1.5", "r4"); read("(f10.0)", "1E", "r4"); read("(f10.0)", ".", "r4")
read("(f100000000.0)", "1.5"); read("(i100000000)", "42", "i4"); read("(a100000000)", "abcdefg", "a4")
read("(a6)", "1.5", "a4"); read("(a6)", "abcdefg", "a4"); read("(a2)", "abcdefg", "a4")
for rec in ("+", "-", "", "+5", "5+", "1 2"):
    read("(i5)", rec, "i4")
for rec in ("1E", "1+", "1-", "1d", "1.5", "1d2", ".5", "+", "-", ".", "-.", "E1", "1e", ".e5", "1.5e+", "1.5+3", "+.5", "1.e2"):
    read("*", rec)
for rec in ("1E", "1+"):
    read("*", rec, "r4")


def run_fortran(lines, flags):
    """Compiles the program of `lines` with gfortran and returns what it prints."""
    src = "\n".join(lines) + "\n"
    with tempfile.TemporaryDirectory() as d:
        f90 = os.path.join(d, "cases.f90")
        exe = os.path.join(d, "cases")
        open(f90, "w").write(src)
        subprocess.run(["gfortran", *flags, "-ffree-line-length-none", f90, "-o", exe], check=True)
        return subprocess.run([exe], check=True, capture_output=True, text=True).stdout


def read_main():
    lines = ["program reads", "implicit none", "integer :: ios, i", "real :: x", "real(8) :: y",
             "character(len=4) :: a", "character(len=:), allocatable :: r"]
    for n, (fmt, record, kind) in enumerate(READS):
        lines.append("r = '%s'" % record.replace("'", "''"))
        var = {"r8": "y", "r4": "x", "i4": "i", "a4": "a"}[kind]
        init = {"r8": "y = -7d0", "r4": "x = -7.0", "i4": "i = -7", "a4": "a = '????'"}[kind]
        lines.append(init)
        fmt_arg = "*" if fmt == "*" else "'" + fmt.replace("'", "''") + "'"
        lines.append("read(r, %s, iostat=ios) %s" % (fmt_arg, var))
        show = {"r8": "'(a,i0,1x,i0,1x,z16.16)') '@@', %d, merge(1, 0, ios == 0), y" % n,
                "r4": "'(a,i0,1x,i0,1x,z8.8)') '@@', %d, merge(1, 0, ios == 0), x" % n,
                "i4": "'(a,i0,1x,i0,1x,i0)') '@@', %d, merge(1, 0, ios == 0), i" % n,
                "a4": "'(a,i0,1x,i0,1x,a)') '@@', %d, merge(1, 0, ios == 0), a" % n}[kind]
        lines.append("write(*," + show)
    lines.append("end program reads")
    out = run_fortran(lines, [])
    got = {}
    for line in out.split("\n"):
        if line.startswith("@@"):
            n, ok, value = line[2:].split(" ", 2)
            got[int(n)] = (ok == "1", value)
    def cstr(t):
        return '"' + t.replace("\\", "\\\\").replace('"', '\\"') + '"'
    print("// Generated by tools/fortran_format_cases/generate.py --read from gfortran's reads; do not edit.")
    print("// {format (\"*\" for list-directed), record, kind, read without error, value (bits in hex for reals)}")
    for n, (fmt, record, kind) in enumerate(READS):
        ok, value = got[n]
        print("{%s, %s, %s, %s, %s}," % (cstr(fmt), cstr(record), cstr(kind), "true" if ok else "false", cstr(value)))


# The write table is compiled in this many sources (test_fortran_format_cases_<k>.cpp).
CHUNKS = 4


def main():
    if "--read" in sys.argv[1:]:
        read_main()
        return
    lines = ["program cases", "use, intrinsic :: ieee_arithmetic", "implicit none"]
    for n, (fmt, items) in enumerate(CASES):
        lines.append("write(*,'(a)') '@@%d'" % n)
        fl = ", ".join(i[0] for i in items)
        if fmt == "*":
            lines.append("write(*,*) " + fl)
        else:
            lines.append("write(*,%s) %s" % ("'" + fmt.replace("'", "''") + "'", fl))
    lines.append("write(*,'(a)') '@@end'")
    lines.append("end program cases")
    out = run_fortran(lines, ["-fno-range-check"])
    recs = {}
    cur = None
    for line in out.split("\n"):
        if line.startswith("@@"):
            cur = line[2:]
            recs[cur] = []
        elif cur is not None:
            recs[cur].append(line)
    def cstr(t):
        return '"' + t.replace("\\", "\\\\").replace('"', '\\"') + '"'
    print("// Generated by tools/fortran_format_cases/generate.py from gfortran's output; do not edit.")
    print("// {format (\"*\" for list-directed), items, records written}")
    print("// In %d chunks: the test compiles each in a source of its own (FORTRAN_CASES_CHUNK)," % CHUNKS)
    print("// so that no one source holds the whole table.")
    size = (len(CASES) + CHUNKS - 1) // CHUNKS
    for n, (fmt, items) in enumerate(CASES):
        if n % size == 0:
            if n:
                print("#endif")
            print("#if FORTRAN_CASES_CHUNK == %d" % (n // size))
        exp = ", ".join(cstr(r) for r in recs[str(n)])
        its = ", ".join(i[1] for i in items)
        print("{%s, Fortran_Items(%s), {%s}}," % (cstr(fmt), its, exp))
    print("#endif")

if __name__ == "__main__":
    main()
