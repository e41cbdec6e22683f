"""Reference data for the tests of stravel's output writers, made once with Debian's
python3-gemmi and python3-cctbx and pinned in programs/stravel/tests/data.

1. Two layered structures in space groups other than P1 are written as CIF files by
   gemmi (Bi2Te3 in R -3 m, hexagonal axes; 2H-MoS2 in P 63/m m c).
2. cctbx expands each to the whole conventional cell (expand_to_p1 with positions
   reduced to 0..1): the count and the sorted positions of every atom of the cell, which
   the template input file built from the CIF must hold.
3. cctbx lists the reflections of the Bi2Te3 cell in R -3 m up to the sin(theta)/lambda
   limit of a powder range ending at 58 degrees 2-theta (limit taken at 60 degrees,
   copper K-alpha1): their 2-theta positions, which the Bragg marks of the profile file
   must give for the average cell of the three stacked quintuple layers.

Run from the repository root:
    /usr/bin/python3 tools/stravel_outputs/make_reference.py
"""

import math
import sys

import gemmi
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

DATA = "programs/stravel/tests/data/"
LAMBDA1 = 1.54056
TH2_LIMIT = 58.0 + 2.0

STRUCTURES = [
    ("bi2te3", "Bi2Te3", (4.386, 4.386, 30.497, 90, 90, 120), "R -3 m:H", "R -3 m :H",
     [("Bi1", "Bi", (0.0, 0.0, 0.4001)), ("Te1", "Te", (0.0, 0.0, 0.0)), ("Te2", "Te", (0.0, 0.0, 0.2095))]),
    ("mos2", "MoS2-2H", (3.161, 3.161, 12.295, 90, 90, 120), "P 63/m m c", "P 63/m m c",
     [("Mo1", "Mo", (1.0 / 3, 2.0 / 3, 0.25)), ("S1", "S", (1.0 / 3, 2.0 / 3, 0.621))]),
    ("cu", "Cu", (3.615, 3.615, 3.615, 90, 90, 90), "F m -3 m", "F m -3 m", [("Cu1", "Cu", (0.0, 0.0, 0.0))]),
]


def write_cif(code, name, cell, hm, sites):
    ss = gemmi.SmallStructure()
    ss.name = name
    ss.cell = gemmi.UnitCell(*cell)
    ss.spacegroup_hm = hm
    for label, element, pos in sites:
        s = gemmi.SmallStructure.Site()
        s.label = label
        s.type_symbol = element
        s.element = gemmi.Element(element)
        s.fract = gemmi.Fractional(*pos)
        s.occ = 1.0
        s.u_iso = 0.01
        ss.add_site(s)
    ss.setup_cell_images()
    with open(DATA + code + "_gemmi.cif", "w") as f:
        f.write(ss.make_cif_block().as_string())
    return len(ss.get_all_unit_cell_sites())


def expanded(cell, symbol, sites):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    sc = flex.xray_scatterer()
    for label, element, pos in sites:
        sc.append(xray.scatterer(label=label, site=pos, u=0.01, scattering_type=element))
    xs = xray.structure(crystal_symmetry=cs, scatterers=sc).expand_to_p1(sites_mod_positive=True)
    rows = []
    for s in xs.scatterers():
        x = [v - math.floor(v + 1e-9) if abs(v - round(v)) > 1e-9 else 0.0 for v in s.site]
        rows.append((round(x[2], 6), round(x[0], 6), round(x[1], 6), s.scattering_type))
    return sorted(rows)


def main():
    with open(DATA + "cif_template_reference.txt", "w") as out:
        out.write("# code  atoms of the expanded cell (cctbx), then one line per atom: element x y z\n")
        for code, name, cell, hm, symbol, sites in STRUCTURES:
            n_gemmi = write_cif(code, name, cell, hm, sites)
            rows = expanded(cell, symbol, sites)
            if n_gemmi != len(rows):
                sys.exit("gemmi and cctbx disagree on the atoms of %s: %d and %d" % (code, n_gemmi, len(rows)))
            out.write("%s %d\n" % (code, len(rows)))
            for z, x, y, element in rows:
                out.write("%-2s %9.6f %9.6f %9.6f\n" % (element, x, y, z))

    code, name, cell, hm, symbol, sites = STRUCTURES[0]
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    s_max = math.sin(math.radians(TH2_LIMIT / 2.0)) / LAMBDA1
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * s_max))
    th2 = sorted(2.0 * math.degrees(math.asin(LAMBDA1 / (2.0 * d))) for d in ms.d_spacings().data())
    # No reflection may sit so close to the limit that rounding decides whether it is listed.
    d_all = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * s_max) * 0.98).d_spacings().data()
    margin = min(abs(1.0 / (2.0 * d) - s_max) for d in d_all)
    if margin < 1e-4:
        sys.exit("a reflection lies within %g of the limit" % margin)
    with open(DATA + "bragg_reference_bi2te3.txt", "w") as out:
        out.write("# R -3 m, cell %s, lambda %.5f, 2-theta limit %.1f: %d reflections (cctbx), 2-theta in degrees\n"
                  % (cell, LAMBDA1, TH2_LIMIT, len(th2)))
        out.write("%d\n" % len(th2))
        for t in th2:
            out.write("%.6f\n" % t)


if __name__ == "__main__":
    sys.exit(main())
