#!/usr/bin/env python3
"""Writes the pattern fixtures of library/patterns/tests/data that show one content in the
layouts instruments and other programs write: plain x-y files whose first line is a point.
Run from anywhere: python3 tools/patterns/make_layout_fixtures.py; then pin xyconv's
reading of them with tools/patterns/pin_xyconv.sh."""
import math
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "library", "patterns", "tests", "data")


def write(name, text, newline="\n"):
    with open(os.path.join(DATA, name), "w", newline=newline, encoding="utf-8") as f:
        f.write(text)


# Plain x-y files that begin with their first point: 1,001 points of two columns, and
# 21 points with their standard deviations.
xy = [(10.0 + 0.02 * i, 100 + (i * 37) % 250) for i in range(1001)]
write("xy_no_title.xy", "".join("%.4f %d\n" % p for p in xy))
write("xy_no_title.xye", "".join("  %.4f  %d  %.3f\n" % (x, y, math.sqrt(y)) for x, y in xy[:21]))
