#!/usr/bin/python3
"""Symbols, operator lists and sites as other programs write them, with cctbx's powder
shells of each, pinned for the builder's test.

    outside_files.py --pin FIXTURE_FILE [--seed N]

The cases (each a CIF file written by this script in the way the program named writes it):
  - hall:      only a Hall symbol (under _space_group_name_Hall, and under
               _symmetry_space_group_name_Hall) that is also a Hermann-Mauguin text of another
               group: 'P 2', 'C 2', 'A 2', 'B 2', 'I 2' (gemmi's Hall symbols of P 1 1 2, C 1 1 2,
               A 1 1 2, B 1 1 2, I 1 1 2), in a monoclinic cell with gamma far from 90;
  - gemmi:     only gemmi's setting name of these groups, _space_group.name_H-M_alt 'C 1 1 2',
               with the same cell; cctbx reads the group from gemmi's Hall symbol of the name;
  - site:      P 4 m m with an atom 0.0044 A off a mirror (x = 0.000688), fully occupied: one
               atom on the mirror for cctbx (min_distance_sym_equiv 0.5 A); and the same atom
               0.3 A off the mirror with occupancy 1/2, a split site of two half atoms;
  - changed:   cctbx's Hermann-Mauguin symbols with a change of basis of groups whose symbol
               is also their Hall symbol (P 3, P 31, P 32, P 61 2 2, I 4);
  - decimal:   the operators of centred groups (R 3 c :H, R -3 m :H, F m -3 m, I 41/a m d :2,
               P 31 1 2, P 65 2 2) with their translations written as four decimals
               (0.3333, 0.6667).
The shells are those of other_settings.py (per d-spacing from 1.4 to 7.5 A, the number of
reflections and sum m |F/V|^2 for neutrons); cctbx's own reading of each file written gives
them, which the script checks (but for the split site, which cctbx puts on the mirror).

Needs Debian's python3-cctbx and python3-gemmi: run it with /usr/bin/python3. Only the
fixture's regeneration needs them; the tests read the fixture.
"""
import argparse
import os
import random
import re
import sys
import tempfile
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import other_settings as base  # noqa: E402

import gemmi  # noqa: E402
from cctbx import crystal, sgtbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

MONOCLINIC_C = ("P 1 1 2", "C 1 1 2", "A 1 1 2", "B 1 1 2", "I 1 1 2")


def cif_text(name, xs, symbol_items, operators, occupancies=None):
    """other_settings.cif_text with an occupancy column when `occupancies` is given."""
    text = base.cif_text(name, xs, symbol_items, operators)
    if occupancies is None:
        return text
    lines = text.rstrip("\n").split("\n")
    head = lines.index("_atom_site_U_iso_or_equiv")
    lines.insert(head + 1, "_atom_site_occupancy")
    for k, occ in enumerate(occupancies):
        lines[head + 2 + k] += " " + occ
    return "\n".join(lines) + "\n"


def decimals(text):
    """An operator text with its fractions written as four decimals."""
    return re.sub(r"(\d+)/(\d+)", lambda m: "%.4f" % (int(m.group(1)) / int(m.group(2))), text)


def make_cases(work, rng):
    cases = []

    def add(kind, name, reference_xs, text, check=True):
        reference = base.shells(reference_xs)
        if check:
            read = base.cctbx_reads(text, work)
            assert read is not None and base.same_shells(base.shells(read), reference), (kind, name)
        cases.append(base.Case(kind, name, text, reference))

    for setting in MONOCLINIC_C:
        hall = gemmi.find_spacegroup_by_name(setting).hall
        info = sgtbx.space_group_info("Hall: " + hall)
        xs = base.structure(info, rng)
        for item in ("_space_group_name_Hall", "_symmetry_space_group_name_Hall"):
            add("hall", "%s %s" % (item, hall), xs,
                cif_text(base.file_name(hall)[:-4], xs, [(item, hall)], None))
        add("gemmi", setting, xs,
            cif_text(base.file_name(setting)[:-4], xs, [("_space_group.name_H-M_alt", setting)], None), check=False)

    # An atom 0.0044 A off the mirror x = 0 of P 4 m m, fully occupied, and a split site.
    info = sgtbx.space_group_info("P 4 m m")
    cell = (6.4, 6.4, 5.1, 90, 90, 90)
    for name, x, occ, split in (("P 4 m m, Si3 0.0044 A off a mirror", 0.000688, "1", False),
                                ("P 4 m m, a split site 0.3 A off a mirror, occupancy 1/2", 0.047, "0.5", True)):
        def placed(min_distance):
            scatterers = flex.xray_scatterer([
                xray.scatterer("Fe1", (0.0, 0.0, 0.0), u=base.U_ISO, scattering_type="Fe"),
                xray.scatterer("Si3", (x, 0.2537, 0.3112), u=base.U_ISO, occupancy=float(occ), scattering_type="Si"),
                xray.scatterer("O1", (0.2113, 0.3378, 0.7391), u=base.U_ISO, scattering_type="O")])
            settings = crystal.symmetry(cell, space_group_info=info).special_position_settings(
                min_distance_sym_equiv=min_distance)
            return xray.structure(special_position_settings=settings, scatterers=scatterers)
        # The file keeps the coordinates as given; cctbx (0.5 A) reads the fully occupied
        # atom on the mirror, while the split site is two half atoms each side of it.
        written = placed(0.0001)
        text = cif_text("site", written, [("_symmetry_space_group_name_H-M", "P 4 m m")], None, ["1", occ, "1"])
        add("site", name, written if split else placed(0.5), text, check=not split)

    # Symbols with a change of basis of groups whose Hermann-Mauguin symbol is their Hall
    # symbol too.
    for symbol, change in (("P 3", "b-1/4,c-1/6,a"), ("P 31", "c,a,b"), ("P 32", "b,c,a+1/3"),
                           ("P 61 2 2", "c,a,b-1/6"), ("I 4", "a+b,b,c")):
        info = sgtbx.space_group_info(symbol)
        xs = base.structure(info, rng)
        moved = xs.change_basis(sgtbx.change_of_basis_op(change))
        name = str(moved.space_group_info())
        assert "(" in name, name
        add("changed", name, xs, cif_text(base.file_name(name)[:-4], moved,
                                           [("_symmetry_space_group_name_H-M", name)], None))

    for symbol in ("R 3 c :H", "R -3 m :H", "F m -3 m", "I 41/a m d :2", "P 31 1 2", "P 65 2 2"):
        info = sgtbx.space_group_info(symbol)
        xs = base.structure(info, rng)
        texts = [decimals(t) for t in base.operator_texts(xs.space_group())]
        add("decimal", symbol + " (decimals)", xs, cif_text(base.file_name(symbol)[:-4], xs, [], texts))
    return cases


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pin", required=True)
    p.add_argument("--seed", type=int, default=209)
    a = p.parse_args()
    work = tempfile.mkdtemp(prefix="outside_files_")
    try:
        cases = make_cases(work, random.Random(a.seed))
        base.write_pin(a.pin, "Symbols, operator lists and sites as other programs write them", "outside_files.py",
                       cases)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
