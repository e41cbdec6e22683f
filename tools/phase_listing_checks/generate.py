#!/usr/bin/python3
"""Reference values for the phase listing of the run set-up, from cctbx and pymatgen.

Writes refinement/setup/tests/data/phase_listing_reference.txt:
  CONTENT lines: structure name, first-site scale, cctbx density, pymatgen density, cell mass (amu), then
                 per atom its multiplicity and its content m * true occupancy;
  SITE lines:    group, position, multiplicity, point-group order, point-group symbol, and
                 the rotation types (type and sense, e.g. 4+, -3-, m) of the site operators;
  CUBIC/HEX:     entry number, rotation type and axis of each reference operation.
Run from the repository root: tools/phase_listing_checks/generate.py
"""
import os
from fractions import Fraction

from cctbx import crystal, sgtbx, xray
from cctbx.eltbx import tiny_pse
from pymatgen.core import Lattice, Structure

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "refinement", "setup", "tests", "data", "phase_listing_reference.txt")

# name, cctbx symbol, cell, atoms (label, element, x, y, z, Occ as written in a control file)
STRUCTURES = [
    ("pbso4", "P n m a", (8.478, 5.397, 6.958, 90, 90, 90),
     [("Pb", "Pb", 0.1880, 0.25, 0.1670, 0.5), ("S", "S", 0.0650, 0.25, 0.6840, 0.5),
      ("O1", "O", 0.9080, 0.25, 0.5950, 0.5), ("O2", "O", 0.1930, 0.25, 0.5430, 0.5),
      ("O3", "O", 0.0810, 0.0270, 0.8090, 1.0)]),
    ("rutile_mixed", "P 42/m n m", (4.594, 4.594, 2.959, 90, 90, 90),
     [("Ti", "Ti", 0.0, 0.0, 0.0, 0.1), ("Sn", "Sn", 0.0, 0.0, 0.0, 0.025),
      ("O", "O", 0.305, 0.305, 0.0, 0.25)]),
    ("mgo_double", "F m -3 m", (4.212, 4.212, 4.212, 90, 90, 90),
     [("Mg", "Mg", 0.0, 0.0, 0.0, 2.0 / 48), ("O", "O", 0.5, 0.5, 0.5, 2.0 / 48)]),
    ("magnesium", "P 63/m m c", (3.209, 3.209, 5.211, 90, 90, 120),
     [("Mg", "Mg", 1.0 / 3, 2.0 / 3, 0.25, 1.0 / 12)]),
    ("corundum_partial", "R -3 c :H", (4.759, 4.759, 12.991, 90, 90, 120),
     [("Al", "Al", 0.0, 0.0, 0.3523, 1.0 / 3), ("O", "O", 0.3064, 0.0, 0.25, 0.4)]),
]

SITES = [
    ("P m -3 m", (0.0, 0.0, 0.0)), ("P m -3 m", (0.5, 0.0, 0.0)), ("P m -3 m", (0.2, 0.2, 0.2)),
    ("P m -3 m", (0.1, 0.2, 0.3)), ("P n m a", (0.188, 0.25, 0.167)), ("P n m a", (0.081, 0.027, 0.809)),
    ("P 63/m m c", (1.0 / 3, 2.0 / 3, 0.25)), ("P 63/m m c", (0.0, 0.0, 0.0)),
    ("F m -3 m", (0.25, 0.25, 0.25)), ("P 42/m n m", (0.305, 0.305, 0.0)),
    ("R -3 c :H", (0.0, 0.0, 0.3523)), ("R -3 c :H", (0.3064, 0.0, 0.25)), ("P -1", (0.5, 0.5, 0.5)),
    ("P 1 21/c 1", (0.0, 0.5, 0.5)), ("I 4/m m m", (0.0, 0.5, 0.25)), ("P 6/m m m", (1.0 / 3, 2.0 / 3, 0.5)),
]


def rot_type(r):
    info = r.info()
    t = info.type()
    if t in (1, -1):
        return str(t)
    if t == -2:
        return "m"
    if abs(t) == 2:
        return str(t)
    return "%d%s" % (t, "+" if info.sense() > 0 else "-")


def axis_text(ev):
    return "%d,%d,%d" % tuple(ev)


def main():
    lines = []
    for name, sym, cell, atoms in STRUCTURES:
        cs = crystal.symmetry(cell, sym)
        sg = cs.space_group()
        M = sg.order_z()
        scatterers = []
        per_atom = []
        mass = 0.0
        species, coords = [], []
        # first-site scale: the first site is taken as fully occupied (its first two atoms
        # when they share it)
        m1 = sgtbx.site_symmetry(cs.unit_cell(), sg, atoms[0][2:5], 0.01).multiplicity()
        ref = atoms[0][5]
        if len(atoms) > 1 and sum(abs(a - b) for a, b in zip(atoms[0][2:5], atoms[1][2:5])) < 0.001:
            ref += atoms[1][5]
        ref = ref * M / m1
        for label, el, x, y, z, occ in atoms:
            ss = sgtbx.site_symmetry(cs.unit_cell(), sg, (x, y, z), min_distance_sym_equiv=0.01)
            m = ss.multiplicity()
            true_occ = occ / (m / M) / ref
            scatterers.append(xray.scatterer(label=label, site=(x, y, z), occupancy=true_occ, scattering_type=el))
            per_atom.append((m, m * true_occ))
            mass += m * true_occ * tiny_pse.table(el).weight()
            species.append({el: true_occ})
            coords.append((x, y, z))
        st = xray.structure(crystal_symmetry=cs, scatterers=xray.flex.xray_scatterer(scatterers))
        d_cctbx = st.crystal_density()
        lat = Lattice.from_parameters(*cell)
        # pymatgen expands the asymmetric unit with the cctbx operators (mixed sites merged)
        all_species, all_coords = [], []
        for sp, xyz in zip(species, coords):
            for p in sgtbx.sym_equiv_sites(sgtbx.site_symmetry(cs.unit_cell(), sg, xyz, 0.01)).coordinates():
                all_species.append(sp)
                all_coords.append(p)
        merged = {}
        for sp, p in zip(all_species, all_coords):
            key = tuple(round((c % 1.0) % 1.0, 4) % 1.0 for c in p)
            merged.setdefault(key, {})
            for k, v in sp.items():
                merged[key][k] = merged[key].get(k, 0.0) + v
        bad = [(k, v) for k, v in merged.items() if sum(v.values()) > 1.0 + 1e-9]
        if bad: print(name, bad[:3])
        ps = Structure(lat, list(merged.values()), list(merged.keys()))
        d_pmg = ps.density
        lines.append("CONTENT %s %.6f %.6f %.6f %.4f %s" % (
            name, ref, d_cctbx, float(d_pmg), mass, " ".join("%d %.5f" % a for a in per_atom)))
    for sym, xyz in SITES:
        first = sym.split()[1] if len(sym.split()) > 1 else ""
        if sym.startswith("R") or "6" in first:
            cell = (5, 5, 7, 90, 90, 120)
        elif "-3" in sym:
            cell = (5, 5, 5, 90, 90, 90)
        elif sym.startswith("I 4") or "42" in sym:
            cell = (5, 5, 7, 90, 90, 90)
        elif "21/c" in sym:
            cell = (5, 6, 7, 90, 100, 90)
        elif sym == "P -1":
            cell = (5, 6, 7, 80, 100, 110)
        else:
            cell = (5, 6, 7, 90, 90, 90)
        cs = crystal.symmetry(cell, sym)
        ss = sgtbx.site_symmetry(cs.unit_cell(), cs.space_group(), xyz, 0.01)
        types = sorted(rot_type(op.r()) for op in ss.matrices())
        lines.append("SITE %s|%.6f %.6f %.6f|%d %d %s %s" % (
            sym.replace(" :H", ""), xyz[0], xyz[1], xyz[2], ss.multiplicity(), len(ss.matrices()),
            str(ss.point_group_type()), " ".join(types)))
    # Reference operations of m-3m and 6/mmm in the order of the general positions of
    # P m -3 m and P 6/m m m in International Tables.
    for tag, ops in (("CUBIC", CUBIC_XYZ), ("HEX", HEX_XYZ)):
        for k, xyz in enumerate(ops, 1):
            r = sgtbx.rt_mx(xyz).r()
            info = r.info()
            lines.append("%s %d %s %s" % (tag, k, rot_type(r), axis_text(info.ev()) if abs(info.type()) != 1 else "-"))
    with open(OUT, "w") as f:
        f.write("# Generated by tools/phase_listing_checks/generate.py (cctbx, pymatgen)\n")
        f.write("\n".join(lines) + "\n")


CUBIC_XYZ = [
    "x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y",
    "y,z,x", "-y,z,-x", "y,-z,-x", "-y,-z,x", "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z",
    "x,z,-y", "-x,z,y", "-x,-z,-y", "x,-z,y", "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x",
]
CUBIC_XYZ += [",".join(("-" + c if not c.startswith("-") else c[1:]) for c in op.split(",")) for op in CUBIC_XYZ]
HEX_XYZ = [
    "x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z", "y,x,-z", "x-y,-y,-z",
    "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z",
]
HEX_XYZ += [sgtbx.rt_mx("-x,-y,-z").multiply(sgtbx.rt_mx(op)).as_xyz() for op in HEX_XYZ]

if __name__ == "__main__":
    main()
