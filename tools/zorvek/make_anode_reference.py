#!/usr/bin/python3
"""Writes programs/zorvek/tests/data/anode_lines_periodictable.txt: the X-ray emission lines of
the anodes of the spectral-line dialog as Debian's python3-periodictable gives them (the
weighted K-alpha and the K-beta1 wavelengths, angstrom, four decimals), against which the
test checks the program's anode table.

    /usr/bin/python3 tools/zorvek/make_anode_reference.py
"""
import os

import periodictable

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "programs", "zorvek", "tests", "data",
                   "anode_lines_periodictable.txt")

with open(OUT, "w") as f:
    f.write("# anode  K_alpha  K_beta1  (python3-periodictable %s)\n" % periodictable.__version__)
    for symbol in ("Cr", "Fe", "Cu", "Mo", "Ag", "Co", "Ni"):
        el = getattr(periodictable, symbol)
        f.write("%s %.4f %.4f\n" % (symbol, el.K_alpha, el.K_beta1))
