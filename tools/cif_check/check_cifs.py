#!/usr/bin/python3
"""Checks the CIF files written by ks2k with independent readers.

    check_cifs.py FILE.cif... [--pin FIXTURE]

Every file must parse with gemmi (cif.read) and PyCifRW. Every block with atom sites is read
as a small structure by gemmi (read_small_structure for a file of one block, the block itself
otherwise) and by cctbx (iotbx.cif): both must give the cell, sites, occupancies, U values
and symmetry operators that the file states. A powder-profile CIF (a block with
_refln_F_squared_calc) given after a structure CIF has the calculated squared structure
factor of each reflection compared with the one cctbx computes from the structure of its
phase (the phase-th structural block): for X-rays with the International Tables
Cromer-Mann coefficients and the f' and f'' of the file's atom-type loop, for neutrons
with the file's scattering lengths. The
comparison is exact only for a model written without standard deviations: refined values
are written rounded to their standard deviations.

With --pin the cctbx values are written to FIXTURE for the tests of the refinement program:
per structure the cell, the operators, per site label x y z occupancy Uiso (-1 for an
anisotropic site, whose U_ij follow), and per reflection h k l phase F^2.
A reader that is not installed is reported and its checks are skipped.
"""
import math
import sys

try:
    import gemmi
except ImportError:
    gemmi = None
try:
    import CifFile
except ImportError:
    CifFile = None
try:
    import iotbx.cif
    from cctbx import miller, sgtbx
    from cctbx.array_family import flex
except ImportError:
    iotbx = None

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL:", what)


def number(text):
    """Value of a CIF number with or without its standard deviation."""
    return float(text.split("(")[0])


def close(a, b, tol):
    return abs(a - b) <= tol


def stated_structure(block):
    """Cell, sites and operators as the block states them (gemmi's tokenizer only)."""
    cell = [number(block.find_value("_cell_length_" + c)) for c in "abc"]
    cell += [number(block.find_value("_cell_angle_" + c)) for c in ("alpha", "beta", "gamma")]
    t = block.find("_atom_site_", ["label", "fract_x", "fract_y", "fract_z", "U_iso_or_equiv", "occupancy"])
    sites = {r[0]: [number(r[i]) for i in range(1, 6)] for r in t}
    ops = [gemmi.cif.as_string(v) for v in block.find_values("_symmetry_equiv_pos_as_xyz")]
    aniso = {}
    ta = block.find("_atom_site_aniso_", ["label", "U_11", "U_22", "U_33", "U_12", "U_13", "U_23"])
    for r in ta:
        aniso[r[0]] = [number(r[i]) for i in range(1, 7)]
    return cell, sites, ops, aniso


def op_set_gemmi(ops):
    return sorted(gemmi.Op(o).wrap().triplet() for o in ops)


def check_structure(path, name, block, n_blocks):
    cell, sites, ops, aniso = stated_structure(block)
    # gemmi
    ss = gemmi.read_small_structure(path) if n_blocks == 1 else gemmi.make_small_structure_from_block(block)
    g = ss.cell
    check(all(close(x, y, 1e-4) for x, y in zip([g.a, g.b, g.c, g.alpha, g.beta, g.gamma], cell)),
          f"{path}:{name} gemmi cell")
    check(len(ss.sites) == len(sites), f"{path}:{name} gemmi site count")
    for s in ss.sites:
        v = sites.get(s.label)
        check(v is not None and all(close(a, b, 1e-6) for a, b in zip([s.fract.x, s.fract.y, s.fract.z, s.u_iso, s.occ], v)),
              f"{path}:{name} gemmi site {s.label}")
        if s.label in aniso:
            u = aniso[s.label]
            a = s.aniso
            check(all(close(x, y, 1e-6) for x, y in zip([a.u11, a.u22, a.u33, a.u12, a.u13, a.u23], u)),
                  f"{path}:{name} gemmi Uaniso {s.label}")
    gops = op_set_gemmi(ops)
    check(len(gops) == len(set(gops)) == len(ops), f"{path}:{name} gemmi operators")
    # cctbx
    if iotbx is None:
        return None
    xs = iotbx.cif.reader(file_path=path).build_crystal_structures()
    x = xs[name]
    check(all(close(a, b, 1e-4) for a, b in zip(x.unit_cell().parameters(), cell)), f"{path}:{name} cctbx cell")
    cops = sorted(gemmi.Op(str(op)).wrap().triplet() for op in x.space_group().all_ops())
    check(cops == gops, f"{path}:{name} cctbx operators")
    for sc in x.scatterers():
        v = sites.get(sc.label)
        # cctbx takes 0.33333 as 1/3: coordinates agree to the five decimals written
        ok = v is not None and all(close(a, b, 1e-5) for a, b in zip(sc.site, v[:3])) and close(sc.occupancy, v[4], 1e-6)
        if sc.flags.use_u_aniso():
            u = aniso.get(sc.label)
            ok = ok and u is not None
            if u:
                cart = sc.u_star
                ucif = list(__import__("cctbx.adptbx", fromlist=["u_star_as_u_cif"]).u_star_as_u_cif(x.unit_cell(), cart))
                ok = ok and all(close(a, b, 1e-5) for a, b in zip(ucif, u))
        else:
            ok = ok and close(sc.u_iso, v[3], 1e-6)
        check(ok, f"{path}:{name} cctbx site {sc.label}")
    return x


def scattering(block):
    """Per atom type: ("n", b) from a neutron atom-type loop, ("x", f', f'') otherwise."""
    t = block.find("_atom_type_", ["symbol", "scat_length_neutron"])
    if len(t):
        return {r[0].capitalize(): ("n", number(r[1])) for r in t}
    t = block.find("_atom_type_", ["symbol", "scat_dispersion_real", "scat_dispersion_imag"])
    return {r[0].capitalize(): ("x", number(r[1]), number(r[2])) for r in t}


def structure_factors(x, types, indices):
    """|F|^2 that cctbx computes for the structure with the file's scattering factors."""
    x = x.deep_copy_scatterers()
    if any(v[0] == "n" for v in types.values()):
        from cctbx.eltbx import xray_scattering
        x.scattering_type_registry(custom_dict={k: xray_scattering.gaussian(v[1]) for k, v in types.items()})
    else:
        x.scattering_type_registry(table="it1992")
        for sc in x.scatterers():
            v = types.get(sc.scattering_type.capitalize(), ("x", 0.0, 0.0))
            sc.fp, sc.fdp = v[1], v[2]
    ms = miller.set(x.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=True)
    return flex.norm(ms.structure_factors_from_scatterers(x, algorithm="direct").f_calc().data())


def check_structure_factors(path, block, structures, pin):
    t = block.find("", ["_refln_index_h", "_refln_index_k", "_refln_index_l", "_pd_refln_phase_id",
                        "_refln_F_squared_calc"])
    rows = [(int(r[0]), int(r[1]), int(r[2]), int(r[3]), number(r[4])) for r in t]
    worst = 0.0
    for phase, (x, types) in enumerate(structures, start=1):
        mine = [r for r in rows if r[3] == phase]
        if not mine:
            continue
        f2 = structure_factors(x, types, [r[:3] for r in mine])
        for r, v in zip(mine, f2):
            # F^2 is written with four decimals from single-precision sums: weak reflections
            # differ by a few units of the last decimals.
            worst = max(worst, abs(r[4] - v) / max(v, 1.0))
            check(abs(r[4] - v) <= 1e-3 * v + 0.01, f"{path} F^2 of {r[:4]}: ours {r[4]} cctbx {v:.4f}")
            if pin is not None:
                pin.append("%4d%4d%4d%3d %14.4f" % (r[0], r[1], r[2], phase, v))
    print(f"{path}: {len(rows)} reflections, largest relative difference of F^2 {worst:.2e}")


def main(argv):
    pin_path = None
    if "--pin" in argv:
        i = argv.index("--pin")
        pin_path = argv[i + 1]
        argv = argv[:i] + argv[i + 2:]
    if gemmi is None:
        print("gemmi is not installed: nothing checked")
        return 0
    if CifFile is None:
        print("PyCifRW is not installed: its parse is skipped")
    if iotbx is None:
        print("cctbx is not installed: its reading and structure factors are skipped")
    pin = [] if pin_path else None
    structures = []
    for path in argv:
        doc = gemmi.cif.read(path)
        check(len(doc) > 0, f"{path} gemmi parse")
        if CifFile is not None:
            cf = CifFile.ReadCif(path)
            check(sorted(k.lower() for k in cf.keys()) == sorted(b.name.lower() for b in doc),
                  f"{path} PyCifRW blocks")
        for block in doc:
            if block.find_value("_atom_site_label") is not None or block.find_loop("_atom_site_label"):
                x = check_structure(path, block.name, block, len(doc))
                if x is not None:
                    structures.append((x, scattering(block)))
                    if pin is not None:
                        p = x.unit_cell().parameters()
                        pin.append("block " + block.name)
                        pin.append("cell " + " ".join("%.6f" % v for v in p))
                        pin.append("operators %d" % x.space_group().order_z())
                        from cctbx import adptbx
                        for sc in x.scatterers():
                            pin.append("site %s %.6f %.6f %.6f %.6f %.6f" % (sc.label, *sc.site, sc.occupancy, sc.u_iso))
                            if sc.flags.use_u_aniso():
                                u = adptbx.u_star_as_u_cif(x.unit_cell(), sc.u_star)
                                pin.append("aniso %s " % sc.label + " ".join("%.6f" % v for v in u))
            if block.find_loop("_refln_F_squared_calc") and structures:
                check_structure_factors(path, block, structures, pin)
    if pin is not None:
        with open(pin_path, "w") as f:
            f.write("# cctbx reading of the CIF of a fixed model and its structure factors\n")
            f.write("\n".join(pin) + "\n")
    print(f"{passed} checks agree, {failed} disagree")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
