#!/usr/bin/python3
"""Reference values for the conversion, atom-list and formula tests of
library/molecules over a table of molecules.

Writes library/molecules/tests/data/molecule_table_reference.txt (run from the
top of the source tree with Debian's python3-numpy, python3-scipy,
python3-cctbx, python3-openbabel and python3-periodictable):

  CELL k a b c alpha beta gamma group
      cell k (from 1) and the space group of the crystal built on it.
  MOLECULE name n, then n lines
  ATOM label element x y z n1 n2 n3 d angle torsion
      the Cartesian coordinates from openbabel's 3-D builder and openbabel's
      internal coordinates of the atom (references from 1, 0 = none; the
      torsion in openbabel's sign convention, the IUPAC one), then
  FORMULA text weight
      the formula in the element table's order and the formula weight from
      periodictable's masses, then END.
  PLACE k conv t1 t2 t3 cx cy cz
      a placement of every molecule in cell k: orientation conv/t (polar "P" or
      Euler "E" angles) and fractional centre c; followed by, per molecule,
  FRAC name i x y z
      the fractional position of atom i: c + cctbx fractionalize(E . x_i).
  CRYSTAL k, then FREE label element x y z lines, then MOL name (placed with the
      first placement in cell k), then
  P1 x y z
      every site of cctbx's expand_to_p1 of the free atoms and the placed
      molecule's atoms, in the cell's space group, reduced into [0, 1); then
  CFORMULA text weight of the crystal (free atoms and the molecule), then END.

The ring, the chain and the tetrahedron take the geometries that
molecule_reference.txt holds (openbabel's builder); the linear fragment
(acetonitrile) is built here, in an order whose references avoid three atoms
on the line: C1 C2 H3 N4 H5 H6.
"""
import math

import numpy as np
import periodictable
from cctbx import crystal, xray
from cctbx import uctbx
from openbabel import openbabel as ob
from openbabel import pybel

from molecule_reference import fmt, orientation, write

OUT = "library/molecules/tests/data/molecule_table_reference.txt"
FIXTURE = "library/molecules/tests/data/molecule_reference.txt"

# The element table's order: by atomic number, deuterium last.
ORDER = ["H", "C", "N", "O", "S", "Cl", "Si"]
RANK = {e: periodictable.elements.symbol(e).number for e in ORDER}


def formula(elements):
    counts = {}
    for e in elements:
        counts[e] = counts.get(e, 0) + 1
    keys = sorted(counts, key=lambda e: RANK[e])
    text = "".join("%s%d" % (e, counts[e]) for e in keys)
    weight = sum(counts[e] * periodictable.elements.symbol(e).mass for e in keys)
    return text, weight


def fixture_geometry(name):
    """The geometry of a molecule pinned in molecule_reference.txt."""
    atoms, inside = [], False
    with open(FIXTURE) as f:
        for line in f:
            w = line.split()
            if w[:2] == ["MOLECULE", name]:
                inside = True
            elif inside and w[0] == "ATOM":
                atoms.append((w[1], [float(v) for v in w[2:5]]))
            elif inside and w[0] == "END":
                break
    return atoms


def acetonitrile():
    """CH3-C#N along X, the methyl hydrogens staggered: C1 C2 H3 N4 H5 H6."""
    hc, cc, cn, angle = 1.09, 1.46, 1.16, math.radians(109.5)
    h = [(hc * math.cos(angle), hc * math.sin(angle) * math.cos(t),
          hc * math.sin(angle) * math.sin(t)) for t in (0.0, 2 * math.pi / 3, 4 * math.pi / 3)]
    return [("C", [0.0, 0.0, 0.0]), ("C", [cc, 0.0, 0.0]), ("H", list(h[0])), ("N", [cc + cn, 0.0, 0.0]),
            ("H", list(h[1])), ("H", list(h[2]))]


def build(geometry):
    xyz = "%d\n\n" % len(geometry) + "".join("%s %.9f %.9f %.9f\n" % (el, *x) for el, x in geometry)
    obmol = pybel.readstring("xyz", xyz).OBMol
    atoms = []
    ics = obmol.GetInternalCoord()
    for idx, atom in enumerate(ob.OBMolAtomIter(obmol), start=1):
        ic = ics[idx] if idx < len(ics) else None
        refs = [a.GetIdx() if a else 0 for a in (ic._a, ic._b, ic._c)] if ic is not None else [0, 0, 0]
        zm = (ic._dst, ic._ang, ic._tor) if ic is not None else (0.0, 0.0, 0.0)
        el = ob.GetSymbol(atom.GetAtomicNum())
        atoms.append((el, np.array([atom.GetX(), atom.GetY(), atom.GetZ()]), refs, zm))
    return atoms


def main():
    lines = ["# molecule_table_reference.txt: written by tools/molecules/molecule_table_reference.py; do not edit"]
    cells = [((10.0, 10.0, 10.0, 90, 90, 90), "P 21 3"), ((6.1, 7.3, 8.9, 81.5, 97.2, 112.8), "P -1")]
    for k, (cell, group) in enumerate(cells, start=1):
        lines.append("CELL %d %s %s" % (k, fmt(cell), group.replace(" ", "_")))

    table = [(name, build(fixture_geometry(name))) for name in ("benzene", "butane", "sulfate")]
    table.append(("acetonitrile", build(acetonitrile())))
    for name, atoms in table:
        lines.append("MOLECULE %s %d" % (name, len(atoms)))
        for i, (el, x, refs, zm) in enumerate(atoms, start=1):
            lines.append("ATOM %s%d %s %s %d %d %d %s" % (el, i, el, fmt(x), refs[0], refs[1], refs[2], fmt(zm)))
        text, weight = formula([a[0] for a in atoms])
        lines.append("FORMULA %s %.9g" % (text, weight))
        lines.append("END")

    placements = [("P", (30, 40, 50), (0.25, 0.25, 0.1)), ("E", (-20, 65, 110), (0.5, 0.1, 0.3))]
    for k, (cell, group) in enumerate(cells, start=1):
        uc = uctbx.unit_cell(cell)
        for conv, angles, centre in placements:
            e = orientation(conv, *angles)
            lines.append("PLACE %d %s %s %s" % (k, conv, fmt(angles), fmt(centre)))
            for name, atoms in table:
                for i, (el, x, refs, zm) in enumerate(atoms, start=1):
                    f = np.array(centre) + np.array(uc.fractionalize(tuple(e @ x)))
                    lines.append("FRAC %s %d %s" % (name, i, fmt(f)))

    free = [("Na1", "Na", (0.11, 0.23, 0.37)), ("Cl1", "Cl", (0.61, 0.17, 0.83))]
    ORDER.append("Na")
    RANK["Na"] = 11
    for k, (cell, group) in enumerate(cells, start=1):
        uc = uctbx.unit_cell(cell)
        conv, angles, centre = placements[0]
        e = orientation(conv, *angles)
        name, atoms = table[2]
        sym = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
        scatterers = [xray.scatterer(label=l, site=s, scattering_type=el) for l, el, s in free]
        for i, (el, x, refs, zm) in enumerate(atoms, start=1):
            f = np.array(centre) + np.array(uc.fractionalize(tuple(e @ x)))
            scatterers.append(xray.scatterer(label="%s%d" % (el, i), site=tuple(f), scattering_type=el))
        structure = xray.structure(crystal_symmetry=sym, scatterers=xray.flex.xray_scatterer(scatterers))
        lines.append("CRYSTAL %d" % k)
        for l, el, s in free:
            lines.append("FREE %s %s %s" % (l, el, fmt(s)))
        lines.append("MOL %s" % name)
        for sc in structure.expand_to_p1().scatterers():
            lines.append("P1 %s" % fmt([v - math.floor(v) for v in sc.site]))
        text, weight = formula([el for _, el, _ in free] + [a[0] for a in atoms])
        lines.append("CFORMULA %s %.9g" % (text, weight))
        lines.append("END")

    write(OUT, lines)


if __name__ == "__main__":
    main()
