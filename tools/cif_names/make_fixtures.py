#!/usr/bin/python3
"""CIF files of a few structures as cctbx's CIF writer writes them, with the same files in
the other spellings of their data names, and cctbx's values of each structure.

    make_fixtures.py OUT_DIR

cctbx (Debian's python3-cctbx) writes its symmetry and cell items with the names of the
current dictionaries (_space_group_symop.operation_xyz, _cell.length_a) and its atom sites
with the older ones (_atom_site_fract_x). For each structure NAME the script writes
    NAME_cctbx.cif       as cctbx writes it
    NAME_underscore.cif  every data name in the older spelling (_cell_length_a ...)
    NAME_dotted.cif      every data name in the current spelling (_atom_site.fract_x ...)
    NAME_mixed.cif       the symmetry loop in the older spelling, the cell in the current one
and OUT_DIR/cctbx_values.txt, one block per structure:
    structure NAME a b c alpha beta gamma SPACE_GROUP_NUMBER ORDER SITES
    site LABEL x y z MULTIPLICITY U_ISO_OR_EQUIV OCCUPANCY
"""
import io
import os
import re
import sys

from cctbx import adptbx, crystal, xray
from cctbx.array_family import flex

# The categories of the names cctbx writes, longest first: the dot of a current name
# stands where its category ends.
CATEGORIES = sorted(["cell", "space_group_symop", "space_group", "symmetry", "atom_site_aniso", "atom_site",
                     "atom_type"], key=len, reverse=True)

NAME = re.compile(r"^(\s*)(_[A-Za-z0-9_.\-]+)", re.M)


def underscore(name):
    return name.replace(".", "_")


def dotted(name):
    plain = underscore(name)
    for c in CATEGORIES:
        if plain.lower().startswith("_" + c + "_"):
            return "_" + c + "." + plain[len(c) + 2:]
    return name


def renamed(text, rule, only=None):
    """The text with each data name at the head of a line renamed by `rule`; with `only`,
    the names of those categories alone."""
    def one(m):
        name = m.group(2)
        if only is not None and not any(underscore(name).lower().startswith("_" + c + "_") for c in only):
            return m.group(0)
        return m.group(1) + rule(name)
    return NAME.sub(one, text)


def structures():
    p21c = crystal.symmetry(unit_cell=(5.093, 10.452, 6.271, 90, 112.3, 90), space_group_symbol="P 1 21/c 1")
    calcite = crystal.symmetry(unit_cell=(4.99, 4.99, 17.06, 90, 90, 120), space_group_symbol="R -3 c :H")
    # The oxygen of calcite on its 2-fold axis, anisotropic, its tensor kept by the site.
    o_site = (0.2578, 0.0, 0.25)
    u_star = adptbx.u_cart_as_u_star(calcite.unit_cell(), (0.012, 0.010, 0.009, 0.002, 0.001, 0.0005))
    u_star = calcite.special_position_settings().site_symmetry(o_site).average_u_star(u_star)
    return [
        ("p21c", p21c, [xray.scatterer("Fe1", (0.1285, 0.3472, 0.2139), u=0.0071),
                        xray.scatterer("O1", (0.4127, 0.0853, 0.3312), u=0.0105, occupancy=0.75),
                        xray.scatterer("O2", (0.0, 0.5, 0.5), u=0.0122)]),
        ("calcite", calcite, [xray.scatterer("Ca1", (0.0, 0.0, 0.0), u=0.0063),
                              xray.scatterer("C1", (0.0, 0.0, 0.25), u=0.0071),
                              xray.scatterer("O1", o_site, u=u_star)]),
    ]


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    values = ["# cctbx's values of the structures of the *_cctbx.cif files (tools/cif_names/make_fixtures.py)"]
    for name, symmetry, scatterers in structures():
        xs = xray.structure(crystal_symmetry=symmetry, scatterers=flex.xray_scatterer(scatterers))
        out = io.StringIO()
        xs.as_cif_simple(out=out, data_name=name)
        text = out.getvalue()
        files = {
            "cctbx": text,
            "underscore": renamed(text, underscore),
            "dotted": renamed(text, dotted),
            "mixed": renamed(renamed(text, underscore), dotted, only=["cell"]),
        }
        for kind, body in files.items():
            with open(os.path.join(out_dir, f"{name}_{kind}.cif"), "w") as f:
                f.write(body)
        uc = xs.unit_cell().parameters()
        sg = xs.space_group()
        values.append("structure %s %s %d %d %d" % (name, " ".join("%.4f" % v for v in uc),
                                                    xs.space_group_info().type().number(), sg.order_z(),
                                                    xs.scatterers().size()))
        for i, s in enumerate(xs.scatterers()):
            m = xs.site_symmetry_table().get(i).multiplicity()
            u = s.u_iso if not s.flags.use_u_aniso() else adptbx.u_star_as_u_iso(xs.unit_cell(), s.u_star)
            values.append("site %s %.4f %.4f %.4f %d %.5f %.4f" % (s.label, s.site[0], s.site[1], s.site[2], m, u,
                                                                    s.occupancy))
    with open(os.path.join(out_dir, "cctbx_values.txt"), "w") as f:
        f.write("\n".join(values) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
