#!/usr/bin/python3
"""Compares the oxidation-state and electronegativity tables of the bond-valence
module (table_data.py) with pymatgen's Element: usual states against
common_oxidation_states, reported states against oxidation_states, and the
electronegativity against X. Prints one line per element that differs.

    cd tools/bondvalence && /usr/bin/python3 check_valences.py
"""
import math
import warnings

from pymatgen.core import Element

from table_data import VALENCES

warnings.filterwarnings("ignore")
n_usual = n_reported = n_x = 0
for z, symbol, usual, reported, x in VALENCES:
    if z > 103:
        continue
    e = Element.from_Z(z)
    notes = []
    if sorted(usual) != sorted(e.common_oxidation_states):
        notes.append("usual %s / pymatgen common %s" % (usual, list(e.common_oxidation_states)))
        n_usual += 1
    if sorted(reported) != sorted(e.oxidation_states):
        notes.append("reported %s / pymatgen %s" % (reported, list(e.oxidation_states)))
        n_reported += 1
    px = e.X
    if math.isnan(px):
        px = 0.0
    if abs(px - float(x)) > 0.005:
        notes.append("X %s / pymatgen %.2f" % (x, px))
        n_x += 1
    if notes:
        print("%3d %-2s  %s" % (z, symbol, ";  ".join(notes)))
print("differences: usual %d, reported %d, electronegativity %d (of 103 elements)" % (n_usual, n_reported, n_x))
