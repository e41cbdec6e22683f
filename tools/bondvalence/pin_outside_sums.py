#!/usr/bin/python3
"""Bond-valence sums of outside structures (the CIF files of Debian's libavogadro-data)
recomputed with pymatgen's neighbour lists and the (d0, B0) of the built-in table.

    cd tools/bondvalence && /usr/bin/python3 pin_outside_sums.py BVPARM2009_CIF \\
        > ../../library/bondvalence/tests/data/outside_sums.txt

For each structure: every cation-anion pair within the structure's cutoff bonds (the tests
give the library radii that make its bond limit that cutoff); the sum of a site of the
asymmetric unit is that of the site at its position in the cell content, both from gemmi's
reading of the file. Records:
  STRUCTURE file cutoff
  CHARGE element charge
  PAIR cation anion d0 B0       (from the built-in table)
  SITE label sum coordination
  END
"""
import sys
import warnings
from math import exp

import gemmi
from pymatgen.core import Lattice, Structure

import bvparm
from table_data import BVS_HAND_SETTLED, BVS_KEYS

ROOT = "/usr/share/avogadro2/crystals/"

# file, formal charges by element, cutoff (angstrom) in a gap of the cation-anion distances
STRUCTURES = [
    ("sulfates/BaSO4-Barite.cif", {"Ba": 2, "S": 6, "O": -2}, 3.37),
    ("sulfates/SrSO4-Celestine.cif", {"Sr": 2, "S": 6, "O": -2}, 3.45),
    ("carbonates/CaCO3-Calcite.cif", {"Ca": 2, "C": 4, "O": -2}, 2.9),
    ("oxides/V2O5-Shcherbinaite.cif", {"V": 5, "O": -2}, 3.0),
    ("oxides/CuO-Tenorite.cif", {"Cu": 2, "O": -2}, 2.5),
    ("oxides/In2O3.cif", {"In": 3, "O": -2}, 3.0),
    ("oxides/MnO2-Pyrolusite.cif", {"Mn": 4, "O": -2}, 2.5),
    ("oxides/NiO-Bunsenite.cif", {"Ni": 2, "O": -2}, 2.6),
    ("titanates/SrTiO3-Tausonite.cif", {"Sr": 2, "Ti": 4, "O": -2}, 3.0),
    ("sulfides/ZnS-Sphalerite.cif", {"Zn": 2, "S": -2}, 3.0),
    ("sulfides/PbS-Galena.cif", {"Pb": 2, "S": -2}, 3.3),
    ("sulfides/Sb2S3-Stibnite.cif", {"Sb": 3, "S": -2}, 3.45),
    ("selenides/CdSe-Cadmoselite.cif", {"Cd": 2, "Se": -2}, 3.2),
    ("halides/CdI2.cif", {"Cd": 2, "I": -1}, 3.3),
    ("halides/KBr.cif", {"K": 1, "Br": -1}, 3.6),
    ("halides/AlNa3F6-Cryolite.cif", {"Al": 3, "Na": 1, "F": -1}, 3.0),
    ("nitrides/AlN.cif", {"Al": 3, "N": -3}, 2.5),
    ("nitrides/Si3N4-beta.cif", {"Si": 4, "N": -3}, 2.5),
]


def symbol(element, q):
    return element.upper() + ("+" if q > 0 else "-") + str(abs(q))


def same_place(a, b):
    return all(abs(((u - v + 0.5) % 1.0) - 0.5) < 1e-3 for u, v in zip(a, b))


def main():
    warnings.filterwarnings("ignore")
    table = bvparm.classic_table(sys.argv[1], BVS_KEYS, BVS_HAND_SETTLED)
    for name, charges, cutoff in STRUCTURES:
        ss = gemmi.make_small_structure_from_block(gemmi.cif.read(ROOT + name).sole_block())
        # The cell content from the coordinates as written (pymatgen's own CIF reader would
        # round 0.3333 to 1/3, which the library does not).
        c = ss.cell
        lattice = Lattice.from_parameters(c.a, c.b, c.c, c.alpha, c.beta, c.gamma)
        content = ss.get_all_unit_cell_sites()
        s = Structure(lattice, [x.element.name for x in content], [x.fract.tolist() for x in content])
        print("STRUCTURE", name, cutoff)
        for el, q in charges.items():
            print("CHARGE", el, q)
        pair = {}
        for c, qc in charges.items():
            for a, qa in charges.items():
                if qc > 0 > qa:
                    d0, b0, _ = table[(symbol(c, qc), symbol(a, qa))]
                    pair[(c, a)] = pair[(a, c)] = (d0, b0)
                    print("PAIR", symbol(c, qc), symbol(a, qa), d0, b0)
        for site in ss.sites:
            k = next(i for i, p in enumerate(s) if p.specie.symbol == site.element.name and
                     same_place(p.frac_coords, site.fract.tolist()))
            el = s[k].specie.symbol
            total, n = 0.0, 0
            for nb in s.get_neighbors(s[k], cutoff + 0.2):
                other = nb.specie.symbol
                if (charges[other] > 0) == (charges[el] > 0):
                    continue
                if abs(nb.nn_distance - cutoff) < 0.05:
                    sys.exit("%s: a distance %.3f lies at the cutoff" % (name, nb.nn_distance))
                if nb.nn_distance > cutoff:
                    continue
                d0, b0 = pair[(el, other)]
                total += exp((d0 - nb.nn_distance) / b0)
                n += 1
            print("SITE", site.label, "%.5f" % total, n)
        print("END")


main()
