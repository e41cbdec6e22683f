#!/usr/bin/env python3
"""Writes GSAS powder data files of every bank type and of banks cut short, with the points
each bank gives, as an independent reference of the GSAS readers (xyconv of libxy-bin reads no
GSAS file, so the points are those this script writes).

The records follow the GSAS layouts: STD constant wavelength 10(I2,F6.0) (a count divisor and a
count), STD time of flight 10F8.0, ESD 10F8.0 in pairs (count, deviation), ALT 4(F8.0,F7.x,F5.x)
triplets (time of flight times 32, count, deviation; written with their decimal points, which
win over any implied decimals), and the free-format types FXYE (x, y, deviation) and FXY (x, y),
which the readers refuse by name. Abscissae are in centidegrees or microseconds.

The cut-short files are those the issue describes: a bank of 2751 announced points whose file
ends after 2000, an ESD bank cut short before the next bank, and a record cut in its middle.

gsas_points.txt, one line a bank the readers read:
    FILE|BANK|points given|points announced|first x|last x|sum of y|sum of variances
and one line a bank they refuse:
    FILE|BANK|refused|TYPE
The files go to refinement/pattern_input/tests/data/gsas and library/patterns/tests/data/gsas.
Run from anywhere: python3 tools/patterns/make_gsas_banks.py"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = [os.path.join(ROOT, "refinement", "pattern_input", "tests", "data", "gsas"),
       os.path.join(ROOT, "library", "patterns", "tests", "data", "gsas")]


def rec(text):
    return text.ljust(80) + "\n"


def records(fields, per_record):
    return "".join(rec("".join(fields[k:k + per_record])) for k in range(0, len(fields), per_record))


def counts(n, seed):
    return [100 + (37 * i + seed) % 400 for i in range(n)]


def constant_bank(kind, bank, n, start, step, given=None):
    """A constant-wavelength bank of n points, `given` of them written: STD pairs of a count
    divisor (1 and 2 in turn) and a count, ten a record, or ESD pairs of a count and its
    deviation, five a record; start and step in centidegrees."""
    y = counts(n, bank)
    g = n if given is None else given
    if kind == "STD":
        second = [1 + (i % 2) for i in range(n)]
        fields, per, var = ["%2d%6d" % (second[i], y[i]) for i in range(g)], 10, [y[i] / second[i] for i in range(n)]
    else:
        second = [3.0 + (i % 5) for i in range(n)]
        fields, per, var = ["%8.1f%8.1f" % (y[i], second[i]) for i in range(g)], 5, [v ** 2 for v in second]
    text = rec("BANK %d %d %d CONST %.2f %.2f 0 0 %s" % (bank, n, (n + per - 1) // per, start, step, kind))
    text += records(fields, per)
    return text, [(start / 100 + i * step / 100, y[i], var[i]) for i in range(g)]


def std_cw(bank, n, start, step, given=None):
    return constant_bank("STD", bank, n, start, step, given)


def esd(bank, n, start, step, given=None):
    return constant_bank("ESD", bank, n, start, step, given)


def alt_const(bank, n, t0, dt):
    y = counts(n, bank)
    s = [2.0 + (i % 3) for i in range(n)]
    text = rec("BANK %d %d %d CONST %.1f %.1f 0 0 ALT" % (bank, n, (n + 3) // 4, t0, dt))
    text += records(["%8.0f%7.1f%5.1f" % (32 * (t0 + i * dt), y[i], s[i]) for i in range(n)], 4)
    pts = [(t0 + i * dt, y[i], s[i] ** 2) for i in range(n)]
    return text, pts


def free_bank(bank, n, kind):
    y = counts(n, bank)
    text = rec("BANK %d %d %d CONST 1000.00 2.00 0 0 %s" % (bank, n, n, kind))
    for i in range(n):
        text += rec("%10.2f %10.1f" % (1000 + 2 * i, y[i]) + (" %8.2f" % (y[i] ** 0.5) if kind == "FXYE" else ""))
    return text


def main():
    files = {}
    table = ["# tools/patterns/make_gsas_banks.py: file|bank|given|announced|first x|last x|sum y|sum var"]

    def add(name, banks, refused=()):
        text = rec("GSAS file written by make_gsas_banks.py") + rec("Instrument parameter file: inst.prm")
        for number, announced, (body, pts) in banks:
            text += body
            if pts:
                table.append("%s|%d|%d|%d|%.5f|%.5f|%.3f|%.3f" % (name, number, len(pts), announced, pts[0][0],
                                                                pts[-1][0], sum(p[1] for p in pts),
                                                                sum(p[2] for p in pts)))
        for number, kind in refused:
            table.append("%s|%d|refused|%s" % (name, number, kind))
            text += free_bank(number, 12, kind)
        files[name] = text

    add("every_type.gsa", [(1, 25, std_cw(1, 25, 1000.0, 5.0)), (2, 12, esd(2, 12, 1100.0, 2.0))])
    add("alt_const.gsa", [(1, 10, alt_const(1, 10, 1000.0, 10.0))])
    add("fxye.gsa", [], [(1, "FXYE")])
    add("fxy.gsa", [], [(1, "FXY")])
    # The bank of 2751 points whose file ends after 2000 (12 to 120 degrees at 0.0393).
    add("std_cut_short.gsa", [(1, 2751, std_cw(1, 2751, 1200.0, 3.93, 2000))])
    # An ESD bank cut short before a second bank, which is still read.
    add("esd_cut_before_bank.gsa", [(1, 40, esd(1, 40, 1000.0, 5.0, 23)), (2, 12, esd(2, 12, 1100.0, 2.0))])
    # A record cut in its middle: 13 of the 20 points.
    add("std_record_cut.gsa", [(1, 20, std_cw(1, 20, 1000.0, 5.0, 13))])
    for out in OUT:
        os.makedirs(out, exist_ok=True)
        for name, text in files.items():
            with open(os.path.join(out, name), "w") as f:
                f.write(text)
        with open(os.path.join(out, "gsas_points.txt"), "w") as f:
            f.write("\n".join(table) + "\n")


if __name__ == "__main__":
    main()
