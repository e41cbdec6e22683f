#!/usr/bin/python3
"""CIF files of a few structures as cctbx and gemmi write them, in the older and the current
spellings of the data names, with the anisotropic displacements as U_ij, B_ij or beta_ij,
and cctbx's reading of each structure.

    make_style_fixtures.py OUT_DIR [MAGNETIC_OUT_DIR]

For each structure NAME (one atom in P 1, where gemmi writes every category as pairs; one atom
on a mirror of C 2/m; three atoms in P 21/c, two of them anisotropic) the script writes
    NAME_STYLE_SPELLING_FORM.cif
where STYLE is cctbx (its as_cif_simple), simple, pairs or pdbx (gemmi's Style.Simple,
PreferPairs and Pdbx writing of cctbx's file), SPELLING core (every name in the older
spelling, _atom_site_aniso_U_11) or dotted (every name of the categories below in the current
one, _atom_site_aniso.U_11), and FORM u (as cctbx writes them), b (_atom_site_aniso_B_ij =
8 pi^2 U_ij) or beta (_atom_site_aniso_beta_ij = 2 pi^2 a*_i a*_j U_ij). Every core file of
the forms u and b is read back with cctbx's CIF reader (which reads U_ij and B_ij of loops),
and where cctbx refuses a file of pairs, of the form u with gemmi's: each must give the
structure written. OUT_DIR/cctbx_styles.txt holds, per
structure, cctbx's values:
    structure NAME a b c alpha beta gamma ORDER SITES
    site LABEL x y z UISO                      (an isotropic site)
    site LABEL x y z U11 U22 U33 U12 U13 U23    (an anisotropic site, U_cif)
Into MAGNETIC_OUT_DIR (OUT_DIR when not given): magnetic_loops.mcif, a magnetic structure of
one atom in P 1 in loops, and magnetic_pairs.mcif and magnetic_pdbx.mcif, gemmi's PreferPairs
and Pdbx writing of it. The tests' folders:
    make_style_fixtures.py library/formats/tests/data/cif_styles library/magnetic/tests/data/cif_styles
Needs Debian's python3-cctbx and python3-gemmi.
"""
import io
import math
import os
import re
import sys

import gemmi
import iotbx.cif
from cctbx import adptbx, crystal, xray
from cctbx.array_family import flex

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "cif_names"))
import make_fixtures as spellings  # noqa: E402

ANISO = ["11", "22", "33", "12", "13", "23"]


def structures():
    p1 = crystal.symmetry(unit_cell=(5.1, 6.2, 7.3, 80, 95, 100), space_group_symbol="P 1")
    c2m = crystal.symmetry(unit_cell=(9.1, 5.2, 6.3, 90, 104.5, 90), space_group_symbol="C 1 2/m 1")
    p21c = crystal.symmetry(unit_cell=(5.093, 10.452, 6.271, 90, 112.3, 90), space_group_symbol="P 1 21/c 1")
    cart = (0.012, 0.010, 0.009, 0.002, 0.001, 0.0005)

    def u_star(cs, site, u_cart=cart):
        u = adptbx.u_cart_as_u_star(cs.unit_cell(), u_cart)
        return cs.special_position_settings().site_symmetry(site).average_u_star(u)

    mirror = (0.1, 0.0, 0.3)
    return [
        ("p1_atom", p1, [xray.scatterer("Fe1", (0.1, 0.2, 0.3), u=u_star(p1, (0.1, 0.2, 0.3)))]),
        ("c2m_atom", c2m, [xray.scatterer("Cu1", mirror, u=u_star(c2m, mirror))]),
        ("p21c_three", p21c, [xray.scatterer("Fe1", (0.1285, 0.3472, 0.2139), u=u_star(p21c, (0.1285, 0.3472, 0.2139))),
                              xray.scatterer("O1", (0.4127, 0.0853, 0.3312), u=0.0105, occupancy=0.75),
                              xray.scatterer("O2", (0.3, 0.1, 0.9),
                                             u=u_star(p21c, (0.3, 0.1, 0.9), (0.02, 0.015, 0.011, -0.003, 0.002, 0.001)))]),
    ]


def in_form(text, form, unit_cell):
    """cctbx's text (older spelling) with its U_ij turned into B_ij or beta_ij."""
    if form == "u":
        return text
    lines = text.split("\n")
    head = lines.index("  _atom_site_aniso_label")
    rec = unit_cell.reciprocal_parameters()[:3]
    pairs = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    k = head + 1
    while lines[k].strip().startswith("_atom_site_aniso_U_"):
        ij = lines[k].strip()[-2:]
        lines[k] = "  _atom_site_aniso_" + ("B_" if form == "b" else "beta_") + ij
        k += 1
    while k < len(lines) and lines[k].strip():
        words = lines[k].split()
        values = []
        for n, w in enumerate(words[1:]):
            u = float(w)
            i, j = pairs[n]
            values.append(8 * math.pi ** 2 * u if form == "b" else 2 * math.pi ** 2 * rec[i] * rec[j] * u)
        lines[k] = "  " + words[0] + "".join("  %.8f" % v for v in values)
        k += 1
    return "\n".join(lines)


def styled(text, style):
    if style == "cctbx":
        return text
    doc = gemmi.cif.read_string(text)
    return doc.as_string({"simple": gemmi.cif.Style.Simple, "pairs": gemmi.cif.Style.PreferPairs,
                          "pdbx": gemmi.cif.Style.Pdbx}[style])


def check_reading(path, xs, form):
    """The structure written, as cctbx reads the file; where cctbx refuses a file of pairs
    (its builder takes items of loops only), as gemmi reads it (U_ij only)."""
    try:
        (read,) = iotbx.cif.reader(file_path=path).build_crystal_structures().values()
    except AttributeError:
        if form != "u":
            return
        small = gemmi.read_small_structure(path)
        assert len(small.sites) == xs.scatterers().size(), path
        for a, b in zip(small.sites, xs.scatterers()):
            assert a.label == b.label and all(abs(x - y) < 2e-6 for x, y in zip(a.fract.tolist(), b.site)), path
            if b.flags.use_u_aniso():
                ub = adptbx.u_star_as_u_cif(xs.unit_cell(), b.u_star)
                ua = (a.aniso.u11, a.aniso.u22, a.aniso.u33, a.aniso.u12, a.aniso.u13, a.aniso.u23)
                assert all(abs(x - y) < 2e-6 for x, y in zip(ua, ub)), (path, ua, ub)
        print(path, "read by gemmi")
        return
    assert read.scatterers().size() == xs.scatterers().size(), path
    for a, b in zip(read.scatterers(), xs.scatterers()):
        assert a.label == b.label and a.flags.use_u_aniso() == b.flags.use_u_aniso(), path
        if a.flags.use_u_aniso():
            ua = adptbx.u_star_as_u_cif(read.unit_cell(), a.u_star)
            ub = adptbx.u_star_as_u_cif(xs.unit_cell(), b.u_star)
            assert all(abs(x - y) < 2e-6 for x, y in zip(ua, ub)), (path, ua, ub)
    print(path, "read by cctbx")


# A magnetic structure of one atom in P 1 (its operation, centring, site and moment loops of one
# row each), as a magnetic CIF writes it in loops.
MAGNETIC = """data_m
_cell_length_a 5.0
_cell_length_b 5.5
_cell_length_c 6.0
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
loop_
_space_group_symop_magn_operation.id
_space_group_symop_magn_operation.xyz
1 x,y,z,+1
loop_
_space_group_symop_magn_centering.id
_space_group_symop_magn_centering.xyz
1 x,y,z,+1
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_occupancy
Fe1 Fe3+ 0.1 0.2 0.3 1
loop_
_atom_site_moment.label
_atom_site_moment.crystalaxis_x
_atom_site_moment.crystalaxis_y
_atom_site_moment.crystalaxis_z
Fe1 1.5 -2.0 0.5
"""


def write_magnetic(out):
    """The magnetic structure in loops, and as gemmi writes it again in PreferPairs and Pdbx
    (every category as pairs): magnetic_loops.mcif, magnetic_pairs.mcif, magnetic_pdbx.mcif."""
    doc = gemmi.cif.read_string(MAGNETIC)
    for kind, text in (("loops", MAGNETIC), ("pairs", doc.as_string(gemmi.cif.Style.PreferPairs)),
                       ("pdbx", doc.as_string(gemmi.cif.Style.Pdbx))):
        with open(os.path.join(out, "magnetic_%s.mcif" % kind), "w") as f:
            f.write(text)


def main(out, magnetic_out):
    os.makedirs(out, exist_ok=True)
    os.makedirs(magnetic_out, exist_ok=True)
    write_magnetic(magnetic_out)
    values = ["# cctbx's values of the structures of the *_core_u.cif files (tools/cif_styles/make_style_fixtures.py)"]
    for name, symmetry, scatterers in structures():
        xs = xray.structure(crystal_symmetry=symmetry, scatterers=flex.xray_scatterer(scatterers))
        buffer = io.StringIO()
        xs.as_cif_simple(out=buffer, data_name=name)
        core = spellings.renamed(buffer.getvalue(), spellings.underscore)
        for form in ("u", "b", "beta"):
            formed = in_form(core, form, xs.unit_cell())
            for style in ("cctbx", "simple", "pairs", "pdbx"):
                text = styled(formed, style)
                for spelling, body in (("core", text), ("dotted", spellings.renamed(text, spellings.dotted))):
                    path = os.path.join(out, "%s_%s_%s_%s.cif" % (name, style, spelling, form))
                    with open(path, "w") as f:
                        f.write(body)
                    if spelling == "core" and form != "beta":
                        check_reading(path, xs, form)
        uc = xs.unit_cell().parameters()
        values.append("structure %s %s %d %d" % (name, " ".join("%.4f" % v for v in uc), xs.space_group().order_z(),
                                                 xs.scatterers().size()))
        for s in xs.scatterers():
            if s.flags.use_u_aniso():
                u = adptbx.u_star_as_u_cif(xs.unit_cell(), s.u_star)
                values.append("site %s %.6f %.6f %.6f %s" % ((s.label,) + tuple(s.site) + (" ".join("%.6f" % v for v in u),)))
            else:
                values.append("site %s %.6f %.6f %.6f %.6f" % ((s.label,) + tuple(s.site) + (s.u_iso,)))
    with open(os.path.join(out, "cctbx_styles.txt"), "w") as f:
        f.write("\n".join(values) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".", sys.argv[2] if len(sys.argv) > 2 else (sys.argv[1] if len(sys.argv) > 1 else "."))
