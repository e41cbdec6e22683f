#!/usr/bin/python3
"""The atoms cctbx and pymatgen read from small CIF blocks whose rows stand on one site or
on images of each other, pinned for the tests of the CIF reader's site check.

    pin_site_readings.py FIXTURE_FILE

Each case is one block: a group, a cell and its rows (label, element, x, y, z, occupancy).
Its reading is that of cctbx (iotbx.cif, each scatterer's element, multiplicity and
occupancy, min_distance_sym_equiv 0.5 A) and pymatgen's count of each element in the cell
(CifParser, the conventional cell). A case written as the whole cell ("whole of NAME")
lists every image of the rows of case NAME under its group, as a program that writes the
whole cell does; its reading is that of case NAME, which is one structure however it is
written. The cases:
  - asymmetric units and their whole cells: NaCl (F m -3 m), rutile (P 42/m n m), BN
    (P 63/m m c), a general atom of P -1, a split site of P -1 (two half atoms on one
    position), Cl 0.016 A off the mirror z = 0 of P m m m (cctbx puts it on the mirror;
    its whole cell lists the 8 copies of the atom as written, in pairs 0.032 A apart), and a
    half atom there, a split site that stays off the mirror (pymatgen's count; cctbx puts it
    on the mirror);
  - split partners of P m m m on one position, on an image by x,-y,z, and 0.02 A from that
    image: both halves count, 8 Sr in the cell;
  - P -1 with Sr1 at x,y,z and Sr1b at -x,-y,-z, halves: a split site for cctbx and
    pymatgen, though the rows also list the whole cell.
The fixture's lines: "case NAME GROUP", "cell a b c alpha beta gamma", a "row ..." per row,
a "site ELEMENT MULTIPLICITY OCCUPANCY" per scatterer of the reading (sorted), "count
ELEMENT N" per element of the cell from the sites, "pymatgen ELEMENT N" where pymatgen
counts the same, and "end".

Needs Debian's python3-cctbx and python3-pymatgen: run it with /usr/bin/python3. Only the
fixture's regeneration needs them; the tests read the fixture.
"""
import sys
import warnings

import iotbx.cif
from cctbx import sgtbx
from pymatgen.io.cif import CifParser

warnings.filterwarnings("ignore")

ORTHO = (5.0, 6.0, 7.0, 90.0, 90.0, 90.0)
# Cl 0.016 A off the mirror z = 0 of a 7 A axis.
OFF_MIRROR = round(0.016 / 7.0, 6)

ASYMMETRIC = [
    ("nacl", "F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90), [("Na1", "Na", 0, 0, 0, 1), ("Cl1", "Cl", 0.5, 0.5, 0.5, 1)]),
    ("rutile", "P 42/m n m", (4.594, 4.594, 2.959, 90, 90, 90),
     [("Ti1", "Ti", 0, 0, 0, 1), ("O1", "O", 0.3048, 0.3048, 0, 1)]),
    ("bn", "P 63/m m c", (2.504, 2.504, 6.656, 90, 90, 120),
     [("B1", "B", 1 / 3, 2 / 3, 0.25, 1), ("N1", "N", 1 / 3, 2 / 3, 0.75, 1)]),
    ("general", "P -1", ORTHO, [("Sr1", "Sr", 0.15, 0.2, 0.3, 1), ("O1", "O", 0.4, 0.1, 0.7, 1)]),
    ("split", "P -1", ORTHO,
     [("Sr1", "Sr", 0.15, 0.2, 0.3, 0.5), ("Sr1b", "Sr", 0.15, 0.2, 0.3, 0.5), ("O1", "O", 0.4, 0.1, 0.7, 1)]),
    ("near_mirror", "P m m m", ORTHO, [("Cl1", "Cl", 0.15, 0.2, OFF_MIRROR, 1), ("Na1", "Na", 0, 0, 0.5, 1)]),
    ("half_near_mirror", "P m m m", ORTHO, [("K1", "K", 0.15, 0.2, OFF_MIRROR, 0.5), ("Na1", "Na", 0, 0, 0.5, 1)]),
]
# Cases whose reading is pymatgen's count: the split site cctbx moves onto the mirror.
PYMATGEN_READS = {"half_near_mirror"}

SPLIT = [
    ("split_same", "P m m m", ORTHO, [("Sr1", "Sr", 0.15, 0.2, 0.3, 0.5), ("Sr1b", "Sr", 0.15, 0.2, 0.3, 0.5)]),
    ("split_image", "P m m m", ORTHO, [("Sr1", "Sr", 0.15, 0.2, 0.3, 0.5), ("Sr1b", "Sr", 0.15, -0.2, 0.3, 0.5)]),
    ("split_near_image", "P m m m", ORTHO,
     [("Sr1", "Sr", 0.15, 0.2, 0.3, 0.5), ("Sr1b", "Sr", 0.15, round(-0.2 + 0.02 / 6.0, 6), 0.3, 0.5)]),
    ("both_readings", "P -1", ORTHO, [("Sr1", "Sr", 0.15, 0.2, 0.3, 0.5), ("Sr1b", "Sr", -0.15, -0.2, -0.3, 0.5)]),
]


def number(v):
    return ("%.6f" % v).rstrip("0").rstrip(".") if v != int(v) else str(int(v))


def cif_text(group, cell, rows):
    names = ("a", "b", "c", "alpha", "beta", "gamma")
    text = "data_x\n"
    for k, v in enumerate(cell):
        text += "_cell_%s_%s %s\n" % ("length" if k < 3 else "angle", names[k], number(v))
    text += "_symmetry_space_group_name_H-M '%s'\nloop_\n" % group
    for item in ("label", "type_symbol", "fract_x", "fract_y", "fract_z", "occupancy"):
        text += "_atom_site_%s\n" % item
    for r in rows:
        text += " ".join([r[0], r[1]] + [number(v) for v in r[2:]]) + "\n"
    return text


def whole_cell(group, rows):
    """Every image of each row under the group, reduced to the cell, each once (within
    1e-6); the row itself first, the images labelled LABEL_2, LABEL_3, ... in operator order."""
    ops = sgtbx.space_group_info(group).group().all_ops()
    out = []
    for label, element, x, y, z, occ in rows:
        seen = []
        for op in ops:
            p = [v % 1.0 for v in op * (x, y, z)]
            p = [0.0 if abs(v - 1.0) < 1e-9 else v for v in p]
            if any(all(min(abs(a - b), 1 - abs(a - b)) < 1e-6 for a, b in zip(p, q)) for q in seen):
                continue
            seen.append(p)
            name = label if len(seen) == 1 else "%s_%d" % (label, len(seen))
            out.append((name, element, round(p[0], 6), round(p[1], 6), round(p[2], 6), occ))
    return out


def cctbx_sites(text):
    xs = list(iotbx.cif.reader(input_string=text).build_crystal_structures().values())[0]
    return sorted((s.scattering_type, s.multiplicity(), round(s.occupancy, 6)) for s in xs.scatterers())


def pymatgen_counts(text):
    st = CifParser.from_string(text).get_structures(primitive=False)[0]
    counts = {}
    for site in st:
        for sp, occ in site.species.items():
            counts[sp.symbol] = counts.get(sp.symbol, 0.0) + occ
    return {k: round(v, 6) for k, v in counts.items()}


def counts_of(sites):
    counts = {}
    for element, mult, occ in sites:
        counts[element] = counts.get(element, 0.0) + mult * occ
    return {k: round(v, 6) for k, v in counts.items()}


def case_lines(name, group, cell, rows, reading_text, pymatgen_only):
    sites = cctbx_sites(reading_text)
    pymatgen = pymatgen_counts(reading_text)
    counts = pymatgen if pymatgen_only else counts_of(sites)
    out = ["case %s %s" % (name, group), "cell " + " ".join(number(v) for v in cell)]
    out += ["row " + " ".join([r[0], r[1]] + [number(v) for v in r[2:]]) for r in rows]
    if not pymatgen_only:
        out += ["site %s %d %s" % (e, m, number(o)) for e, m, o in sites]
    out += ["count %s %s" % (e, number(n)) for e, n in sorted(counts.items())]
    out += ["pymatgen %s %s" % (e, number(n)) for e, n in sorted(pymatgen.items()) if counts.get(e) == n]
    return out + ["end"]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = ["# Atoms of small CIF blocks as cctbx and pymatgen read them: tools/cif_sites/pin_site_readings.py"]
    for name, group, cell, rows in ASYMMETRIC:
        text = cif_text(group, cell, rows)
        only = name in PYMATGEN_READS
        out += case_lines(name, group, cell, rows, text, only)
        out += case_lines("whole_" + name, group, cell, whole_cell(group, rows), text, only)
    for name, group, cell, rows in SPLIT:
        out += case_lines(name, group, cell, rows, cif_text(group, cell, rows), False)
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
