#!/usr/bin/python3
"""Reference element data for the chemical screen of the calculator denvaro, from periodictable.

Writes programs/denvaro/tests/data/periodictable_elements.txt, one element a line:
  Z|symbol|atomic weight|covalent radius (or -)|oxidation states, blank-separated (or -)
for the atomic numbers 1 to 103 (the table names 104 and 105 by older symbols).
Run: /usr/bin/python3 tools/denvaro/pin_elements.py > programs/denvaro/tests/data/periodictable_elements.txt
"""
import periodictable as pt

for z in range(1, 104):
    e = pt.elements[z]
    radius = "-" if e.covalent_radius is None else f"{e.covalent_radius:.3f}"
    ions = " ".join(str(i) for i in e.ions) if e.ions else "-"
    print(f"{z}|{e.symbol}|{e.mass:.5f}|{radius}|{ions}")
