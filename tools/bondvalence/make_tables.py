#!/usr/bin/python3
"""Writes library/bondvalence/bvs_energy_calc_data.hpp, the constant data of the
bond-valence module's built-in tables, from the rows in table_data.py, the classic
(d0, B0) table from the accumulated table of bond-valence parameters (bvparm.py) and
the atomic masses of python3-periodictable.

    cd tools/bondvalence && /usr/bin/python3 make_tables.py BVPARM2009_CIF > ../../library/bondvalence/bvs_energy_calc_data.hpp
"""
import sys
import periodictable as pt

import bvparm
from table_data import (ION, ION_TELLING, BVEL_KEYS, BVEL_TELLING, BVS_COUNTS, BVS_HAND_SETTLED, BVS_KEYS,
                        BVS_TELLING, SOFT_ENTRIES, SOFT_TELLING, VALENCES)

ANIONS = ["O-2", "F-1", "CL-1", "BR-1", "I-1", "S-2", "SE-2", "TE-2", "N-3", "P-3", "AS-3", "H-1", "O-1", "SE-1"]

# The sources of the table's reference list, worded after the compilation's list of
# references (bvparm2009.cif), with its misprinted names of authors corrected.
REFERENCES = [
    "Unknown  (provided by the user)",
    "Brown and Altermatt, Acta Cryst. B41, 244-247 (1985) (empirical)",
    "Brese and O'Keeffe, Acta Cryst. B47, 192-197 (1991) (extrapolated)",
    "Adams, Acta Cryst. B57, 278-287 (2001) (includes second neighbours)",
    "Hu et al., Inorg. Chim. Acta 232, 161-165 (1995)",
    "I. D. Brown, private communication",
    "Brown et al., Inorg. Chem. 23, 4506-4508 (1984)",
    "Palenik, Inorg. Chem. 36, 4888-4890 (1997)",
    "Kanowitz and Palenik, Inorg. Chem. 37, 2086-2088 (1998)",
    "Wood and Palenik, Inorg. Chem. 37, 4149-4151 (1998)",
    "Liu and Thorp, Inorg. Chem. 32, 4102-4105 (1993)",
    "Palenik, Inorg. Chem. 36, 3394-3397 (1997)",
    "Shields, Raithby, Allen and Motherwell, Acta Cryst. B56, 455-465 (1999)",
    "Chen, Zhou and Hu, Chinese Sci. Bul. 47, 978-980 (2002)",
    "Kihlbourg, Ark. Kemi 21, 471 (1963); Schroeder, Acta Cryst. B31, 2294 (1975)",
    "Allmann, Monatshefte Chem. 106, 779 (1975)",
    "Zachariasen, J. Less Common Metals 62, 1 (1978)",
    "Krivovichev and Brown, Z. Krist. 216, 245 (2001)",
    "Burns, Ewing and Hawthorne, Can. Miner. 35, 1551-1570 (1997)",
    "Garcia-Rodriguez et al., Acta Cryst. B56, 565-569 (2000)",
    "Mahapatra et al., J. Amer. Chem. Soc. 118, 11555 (1996)",
    "Wood and Palenik, Inorg. Chem. 38, 1031-1034 (1999)",
    "Wood and Palenik, Inorg. Chem. 38, 3926-3930 (1999)",
    "Wood, Abboud, Palenik and Palenik, Inorg. Chem. 39, 2065-2068 (2000)",
    "Tytko, Mehmke and Kurad, Structure and Bonding 93, 1-66 (1999)",
    "Gruendemann et al., J. Phys. Chem. A 103, 4752-4754 (1999)",
    "Zocchi, Solid State Sci. 2, 383-387 (2000)",
    "Jensen, Palenik and Tiekink, Polyhedron 20, 2137 (2001)",
    "Roulhac and Palenik, Inorg. Chem. 42, 118-121 (2002)",
    "Holsa et al., J. Solid State Chem. 165, 48-55 (2002)",
    "Trzesowska, Kruszynski and Bartczak, Acta Cryst. B60, 174-178 (2004)",
    "Locock and Burns, Z. Krist. 219, 267-271 (2004)",
    "Private communication",
    "Adams and Rao, Phys. Status Solidi A 208, No. 8, 1746-1753 (2011)",
    "Adams, Structure and Bonding 158, 91-128 (2013)",
    "Adams, Moretzki and Canadell, Solid State Ionics 168, 281-290 (2004)",
]

# Reference oxidation state of an element in the ion table (not read by any routine):
# only these elements' values are known here.
COMMON_CHARGE = {"H": 1, "LI": 1, "N": 5, "O": -2, "S": -2, "CL": -1, "AR": 0, "FE": 3, "CO": 3, "CU": 2,
                 "MN": 7, "XE": 0, "LA": 3, "U": 6}


def f(x):
    s = repr(float(x))
    return s + "f"


def element_of(symbol):
    e = symbol.split("+")[0].split("-")[0]
    return {"HX": "H", "D": "H", "OX": "O"}.get(e, e)


def charge_of(symbol):
    for sign in "+-":
        if sign in symbol:
            v = int(symbol.split(sign)[1])
            return v if sign == "+" else -v
    return 0


def period(z):
    for p, last in enumerate([2, 10, 18, 36, 54, 86, 118], start=1):
        if z <= last:
            return p
    return 7


def iupac_group(z):
    el = pt.elements[z]
    # periodictable has no group attribute: from the position in the period
    starts = [1, 3, 11, 19, 37, 55, 87]
    p = period(z)
    k = z - starts[p - 1]
    if p == 1:
        return 1 if z == 1 else 18
    if p <= 3:
        return k + 1 if k < 2 else k + 11
    if p <= 5:
        return k + 1
    # periods 6 and 7: La..Yb (Ac..No) form the f-block, group 0 here
    if k < 2:
        return k + 1
    if k < 16:
        return 0
    return k - 13


def short_group(z, e):
    g = iupac_group(z)
    if g == 0:
        return 0
    if g <= 2:
        return g
    if g <= 7:
        return g
    if g <= 10:
        return 8
    if g <= 12:
        return g - 10
    return g - 10


def block(z, e, symbol):
    if e == "H":
        return 0
    g = iupac_group(z)
    if g == 0:
        return 3
    if 3 <= g <= 12:
        return 2
    return 1


def ion_rows():
    telling = {t[2]: t for t in ION_TELLING}
    out = []
    for symbol, radius, softness in ION:
        if symbol in telling:
            _, z, _, charge, common, mass, n, group, blk = telling[symbol]
        elif symbol == "D+1":
            z, charge, common, mass, n, group, blk = 1, 1, 1, 2.0141, 1, 1, 0
        else:
            e = element_of(symbol)
            el = pt.elements.symbol(e[0] + e[1:].lower())
            z = el.number
            charge = charge_of(symbol)
            common = COMMON_CHARGE.get(e, 0)
            mass = round(el.mass, 4)
            n = 1 if symbol in ("LI+1", "B+3") else period(z)
            group = short_group(z, e)
            blk = block(z, e, symbol)
            if e in ("TH", "U"):
                group, blk = 0, 3
        out.append((z, symbol, charge, common, mass, n, group, blk, radius, softness))
    return out


# Filled slots of the soft table per anion, as the table's documentation states them.
SOFT_SLOT_COUNTS = {"O-2": 148, "F-1": 103, "CL-1": 92, "BR-1": 54, "I-1": 47, "S-2": 88, "SE-2": 55,
                    "TE-2": 41, "N-3": 21}


def check_soft_layout():
    """Stops unless the layout of the soft table has its stated counts."""
    assert len(SOFT_ENTRIES) == 168
    assert sum(len(slots) for _, slots in SOFT_ENTRIES) == 649
    for an, count in SOFT_SLOT_COUNTS.items():
        got = sum(ANIONS.index(an) + 1 in slots for _, slots in SOFT_ENTRIES)
        assert got == count, (an, got, count)
    assert all(slots and max(slots) <= 9 for _, slots in SOFT_ENTRIES)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_tables.py BVPARM2009_CIF > bvs_energy_calc_data.hpp")
    w = sys.stdout.write
    w("// bvs_energy_calc_data.hpp\n")
    w("// Constant data of the bond-valence module's built-in tables, written by\n")
    w("// tools/bondvalence/make_tables.py (do not edit by hand). The classic (d0, B0) table\n")
    w("// comes from the accumulated table of bond-valence parameters of I. D. Brown; rows of\n")
    w("// the other tables whose values are not known here carry no parameters (see\n")
    w("// tools/bondvalence/README.md).\n")
    w("#pragma once\n#include <array>\n#include <cstdint>\n\nnamespace orvl::bvs_data {\n\n")
    w("struct Ion_Row { int32_t Z; const char* Symbol; int32_t Charge, Common_Charge; float Mass;\n"
      "                int32_t N_Principal, Group, Block; float Eff_Radius, Softness; };\n")
    rows = ion_rows()
    w("inline constexpr std::array<Ion_Row, %d> Ion_Rows{{\n" % len(rows))
    for z, s, c, cc, m, n, g, b, r, so in rows:
        w('    {%d, "%s", %d, %d, %s, %d, %d, %d, %s, %s},\n' % (z, s, c, cc, f(m), n, g, b, f(r), f(so)))
    w("}};\n\n")

    w("struct BVEL_Row { const char* Symbol; float Nc, R0, Cutoff, D0, Rmin, Alpha; int32_t Ref; };\n")
    bt = {t[1]: t for t in BVEL_TELLING}
    w("inline constexpr std::array<BVEL_Row, %d> BVEL_Rows{{\n" % len(BVEL_KEYS))
    for s in BVEL_KEYS:
        if s in bt:
            t = bt[s]
            w('    {"%s", %s, %s, %s, %s, %s, %s, %d},\n' % (s, *map(f, t[2:8]), t[8]))
        else:
            w('    {"%s", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0},\n' % s)
    w("}};\n\n")

    w("/// One filled cell of the classic table: row, anion column (from 1), d0, B0, reference.\n")
    w("struct BVS_Cell { int32_t Row, Column; float d0, B0; int32_t Ref; };\n")
    w("inline constexpr std::array<const char*, %d> BVS_Keys{{\n" % len(BVS_KEYS))
    for k in range(0, len(BVS_KEYS), 10):
        w("    " + " ".join('"%s",' % s for s in BVS_KEYS[k:k + 10]) + "\n")
    w("}};\n")
    table = bvparm.classic_table(sys.argv[1], BVS_KEYS, BVS_HAND_SETTLED)
    bvparm.check_table(table, BVS_KEYS, BVS_COUNTS, BVS_TELLING)
    cells = [(BVS_KEYS.index(key) + 1, ANIONS.index(an) + 1, d0, b0, ref) for (key, an), (d0, b0, ref) in table.items()]
    cells.sort()
    w("inline constexpr std::array<BVS_Cell, %d> BVS_Cells{{\n" % len(cells))
    for r, c, d0, b0, ref in cells:
        w("    {%d, %d, %s, %s, %d},\n" % (r, c, f(d0), f(b0), ref))
    w("}};\n\n")

    w("inline constexpr std::array<const char*, %d> BV_Reference_Texts{{\n" % len(REFERENCES))
    for s in REFERENCES:
        assert len(s) <= 80, s
        w('    "%s",\n' % s.replace('"', '\\"'))
    w("}};\n\n")

    w("/// One filled slot of the soft table: entry, anion slot (from 1), d0, B0, Nc, cutoff, reference.\n")
    w("struct Soft_Cell { int32_t Entry, Slot; float d0, B0, Nc, Cutoff; int32_t Ref; };\n")
    syms = [s for s, _ in SOFT_ENTRIES]
    w("inline constexpr std::array<const char*, %d> Soft_Keys{{\n" % len(syms))
    for k in range(0, len(syms), 10):
        w("    " + " ".join('"%s",' % s for s in syms[k:k + 10]) + "\n")
    w("}};\n")
    cells = sorted((syms.index(s) + 1, ANIONS.index(an) + 1, d0, b0, nc, cut, ref)
                   for s, an, d0, b0, nc, cut, ref in SOFT_TELLING)
    w("inline constexpr std::array<Soft_Cell, %d> Soft_Cells{{\n" % len(cells))
    for e, sl, d0, b0, nc, cut, ref in cells:
        assert sl in SOFT_ENTRIES[e - 1][1], (e, sl)
        w("    {%d, %d, %s, %s, %s, %s, %d},\n" % (e, sl, f(d0), f(b0), f(nc), f(cut), ref))
    w("}};\n")
    check_soft_layout()
    w("/// The anion slots the published compilation fills for each entry (bit slot - 1), whether\n")
    w("/// or not Soft_Cells holds their values.\n")
    w("inline constexpr std::array<uint16_t, %d> Soft_Published_Slots{{\n" % len(SOFT_ENTRIES))
    masks = ["0x%04x," % sum(1 << (sl - 1) for sl in slots) for _, slots in SOFT_ENTRIES]
    for k in range(0, len(masks), 10):
        w("    " + " ".join(masks[k:k + 10]) + "\n")
    w("}};\n\n")

    w("/// Oxidation states and electronegativity of element Z = 1..108.\n")
    w("struct Element_Valences { std::array<int32_t, 8> Usual; std::array<int32_t, 11> Reported; float Pauling; };\n")
    w("inline constexpr std::array<Element_Valences, 108> Valence_Rows{{\n")
    for z, sym, usual, reported, x in VALENCES:
        u = usual + [0] * (8 - len(usual))
        r = reported + [0] * (11 - len(reported))
        w("    {{%s}, {%s}, %sf},  // %d %s\n" % (", ".join(map(str, u)), ", ".join(map(str, r)), x, z, sym))
    w("}};\n\n}  // namespace orvl::bvs_data\n")


main()
