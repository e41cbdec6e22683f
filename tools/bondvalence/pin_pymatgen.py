#!/usr/bin/python3
"""Reference values of the bond-valence tests from python3-pymatgen.

    /usr/bin/python3 tools/bondvalence/pin_pymatgen.py > library/bondvalence/tests/data/pymatgen_reference.txt

For each structure of the table below (oxides and halides with a clear first
coordination shell), per atom of the asymmetric unit:
  - the bond-valence sum of pymatgen's calculate_bv_sum over the counter-ions within
    the structure's bond cutoff, with its d0 (from the Brese-O'Keeffe element
    parameters) and B0 = 0.31, which the tests give to the library as user lines;
  - the global instability index sqrt(mean((BVS - |q|)^2)) over those atoms;
  - the Ewald energy of the formal charges per site of the cell (EwaldSummation, eV).
Record layout (blank-separated):
  STRUCTURE name group a b c alpha beta gamma cutoff
  ATOM label element charge x y z
  PAIR cation anion d0 B0
  BVS label sum coordination
  GII value
  EWALD energy_per_site nsites
  CHARGE label valence       (BVAnalyzer, simple oxides only)
  END
"""
from math import sqrt

from pymatgen.analysis.bond_valence import BV_PARAMS, BVAnalyzer, calculate_bv_sum
from pymatgen.analysis.ewald import EwaldSummation
from pymatgen.core import Element, Lattice, Structure

# name, group (as the library reads it, and as pymatgen does), cell, atoms (label, element, charge, x, y, z), cutoff
STRUCTURES = [
    ("MgO", "F m -3 m", "Fm-3m", (4.2112, 4.2112, 4.2112, 90, 90, 90),
     [("Mg", "Mg", 2, 0, 0, 0), ("O", "O", -2, 0.5, 0.5, 0.5)], 2.5),
    ("NaCl", "F m -3 m", "Fm-3m", (5.6402, 5.6402, 5.6402, 90, 90, 90),
     [("Na", "Na", 1, 0, 0, 0), ("Cl", "Cl", -1, 0.5, 0.5, 0.5)], 3.2),
    ("LiF", "F m -3 m", "Fm-3m", (4.0263, 4.0263, 4.0263, 90, 90, 90),
     [("Li", "Li", 1, 0, 0, 0), ("F", "F", -1, 0.5, 0.5, 0.5)], 2.4),
    ("CaF2", "F m -3 m", "Fm-3m", (5.4626, 5.4626, 5.4626, 90, 90, 90),
     [("Ca", "Ca", 2, 0, 0, 0), ("F", "F", -1, 0.25, 0.25, 0.25)], 2.7),
    ("TiO2", "P 42/m n m", "P4_2/mnm", (4.5937, 4.5937, 2.9587, 90, 90, 90),
     [("Ti", "Ti", 4, 0, 0, 0), ("O", "O", -2, 0.3048, 0.3048, 0)], 2.3),
    ("MnO2", "P 42/m n m", "P4_2/mnm", (4.3983, 4.3983, 2.8730, 90, 90, 90),
     [("Mn", "Mn", 4, 0, 0, 0), ("O", "O", -2, 0.3046, 0.3046, 0)], 2.2),
    ("Al2O3", "R -3 c", "R-3c", (4.7589, 4.7589, 12.991, 90, 90, 120),
     [("Al", "Al", 3, 0, 0, 0.35216), ("O", "O", -2, 0.30624, 0, 0.25)], 2.2),
    ("ZnO", "P 63 m c", "P6_3mc", (3.2498, 3.2498, 5.2066, 90, 90, 120),
     [("Zn", "Zn", 2, 1 / 3, 2 / 3, 0), ("O", "O", -2, 1 / 3, 2 / 3, 0.3819)], 2.2),
]


def pair_d0(e1, e2):
    r1, r2 = BV_PARAMS[Element(e1)]["r"], BV_PARAMS[Element(e2)]["r"]
    c1, c2 = BV_PARAMS[Element(e1)]["c"], BV_PARAMS[Element(e2)]["c"]
    return r1 + r2 - r1 * r2 * (sqrt(c1) - sqrt(c2)) ** 2 / (c1 * r1 + c2 * r2)


def main():
    for name, group, pmg_group, cell, atoms, cutoff in STRUCTURES:
        a, b, c, al, be, ga = cell
        lattice = Lattice.from_parameters(a, b, c, al, be, ga)
        s = Structure.from_spacegroup(pmg_group, lattice, [x[1] for x in atoms], [x[3:6] for x in atoms])
        charges = {x[1]: x[2] for x in atoms}
        s.add_oxidation_state_by_element(charges)
        print("STRUCTURE", name, '"%s"' % group, a, b, c, al, be, ga, cutoff)
        for lab, el, q, x, y, z in atoms:
            print("ATOM", lab, el, q, "%.6f %.6f %.6f" % (x, y, z))
        cations = [x for x in atoms if x[2] > 0]
        anions = [x for x in atoms if x[2] < 0]
        for ca in cations:
            for an in anions:
                print("PAIR %s%+d %s%+d %.5f 0.31" % (ca[1].upper(), ca[2], an[1].upper(), an[2], pair_d0(ca[1], an[1])))
        dev2 = []
        for lab, el, q, x, y, z in atoms:
            k = next(i for i, site in enumerate(s) if site.specie.symbol == el and
                     all(abs(((u - v + 0.5) % 1.0) - 0.5) < 1e-4 for u, v in zip(site.frac_coords, (x, y, z))))
            site = s[k]
            nn = [n for n in s.get_neighbors(site, cutoff) if (n.specie.oxi_state > 0) != (q > 0)]
            bvs = abs(calculate_bv_sum(site, nn))
            dev2.append((bvs - abs(q)) ** 2)
            print("BVS", lab, "%.5f" % bvs, len(nn))
        print("GII %.5f" % sqrt(sum(dev2) / len(dev2)))
        e = EwaldSummation(s).total_energy
        print("EWALD %.6f %d" % (e / len(s), len(s)))
        if name in ("MgO", "Al2O3", "TiO2", "MnO2"):
            bare = Structure.from_spacegroup(pmg_group, lattice, [x[1] for x in atoms], [x[3:6] for x in atoms])
            valences = BVAnalyzer().get_valences(bare)
            for lab, el, q, x, y, z in atoms:
                k = next(i for i, site in enumerate(bare) if site.specie.symbol == el)
                print("CHARGE", lab, valences[k])
        print("END")


main()
