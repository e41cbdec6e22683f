#!/usr/bin/python3
"""Small profile files of the three column layouts, for the tests and fuzz seeds of the
plotting program's profile reader (programs/zorvek/tests/data, fuzz/seeds/prf).

    /usr/bin/python3 tools/zorvek/make_prf_fixtures.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "programs", "zorvek", "tests", "data")
SEEDS = os.path.join(HERE, "..", "..", "fuzz", "seeds", "prf")

HEAD_A = "\t".join([" 2Theta", "Yobs", "Ycal", "Yobs-Ycal", "Backg", "Posr", "(hkl)", "K"])
HEAD_B = "\t".join([" 2Theta", "Yobs", "Ycal", "Yobs-Ycal", "Backg", "Posr", "(hkl...)", "Mag", "K"])
HEAD_C = HEAD_A + "\tPhase"
assert (len(HEAD_A), len(HEAD_B), len(HEAD_C)) == (46, 53, 52)


def point(x, y, yc, b):
    return "%12.4f\t%8.1f\t%8.1f\t%8.1f\t%8.1f" % (x, y, yc, y - yc, b)


def refl_a(pos, offset, h, k, l, kidx, wave):
    return "%12.4f\t%8s\t%8s\t%8s\t%8s\t%8d\t(%3d%3d%3d)\t%3d%3d" % (pos, "", "", "", "", offset, h, k, l, kidx, wave)


def line2(nph, npts, l1, l2, zero, c1, c2, job=None):
    s = "%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f" % (nph, npts, l1, l2, zero, c1, c2)
    return s + ("%5d" % job if job is not None else "    0")


POINTS = [(10.0 + 0.5 * i, 100.0 + 40 * (i == 3), 90.0 + 30 * (i == 3), 50.0) for i in range(8)]


def layout_a():
    # Two phases, one excluded region, a zero shift; phase 2 marks one level down.
    lines = ["Title: two phases  TEMP: 295.5", line2(2, 8, 1.54056, 1.54439, 0.1, 0.0, 0.0),
             "     2     1     0     0     1", "      10.00000      11.00000", HEAD_A]
    lines += [point(*p) for p in POINTS]
    lines += [refl_a(11.2, 0, 1, 0, 0, 0, 1), refl_a(12.0, 0, 1, 1, 0, 0, 2), refl_a(12.9, -8, 2, 0, 0, 2, 1)]
    return lines


def layout_c():
    # Points and reflections on the same lines, fewer reflections than points.
    lines = ["layout C", line2(1, 8, 1.5406, 1.5406, 0.0, 0.0, 0.0), "  3  0  0", HEAD_C]
    marks = [(11.0, 1, 1, 1), (12.5, 2, 0, 0), (13.5, 2, 1, 1)]
    for i, p in enumerate(POINTS):
        s = point(*p)
        if i < len(marks):
            pos, h, k, l = marks[i]
            s += "\t%12.4f\t%8d\t(%3d%3d%3d)\t%3d%3d" % (pos, 0, h, k, l, 0, 1)
        lines.append(s)
    return lines


def layout_b():
    # A superspace phase with one modulation vector and an ordinary magnetic phase.
    lines = ["layout B", line2(2, 8, 1.5406, 1.5406, 0.0, 0.0, 0.0), "  2  1  1  1  0",
             "%10.5f%10.5f%10.5f superspace" % (0.0, 0.0, 0.35),
             "%10.5f%10.5f%10.5f" % (0.5, 0.0, 0.0), HEAD_B]
    lines += [point(*p) for p in POINTS]
    lines.append("%12.4f%10d\t%4d%4d%4d%4d\t%4d%4d:%3d" % (11.5, 0, 1, 0, 0, 1, 1, 1, 1))
    lines.append("%12.4f%10d\t%4d%4d%4d%4d\t%4d%4d:%3d" % (12.5, 0, 1, 1, 0, -1, 2, 1, 1))
    lines.append(refl_a(13.0, -8, 0, 1, 1, 1, 1) + "  :  2")
    return lines


def main():
    os.makedirs(SEEDS, exist_ok=True)
    for name, lines in (("layout_a.prf", layout_a()), ("layout_b.prf", layout_b()), ("layout_c.prf", layout_c())):
        for folder in (DATA, SEEDS):
            with open(os.path.join(folder, name), "w") as out:
                out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
