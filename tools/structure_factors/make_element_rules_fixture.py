#!/usr/bin/python3
"""Reference structure factors of two CIF files whose species the structure-factor module
refused: a water oxygen named only by its label "Wat5" (hemimorphite) and the type symbols
"Co0" and "As0" of neutral atoms (skutterudite).

Usage: /usr/bin/python3 make_element_rules_fixture.py FIXTURE_DIR

The two files are written into FIXTURE_DIR from Debian's libavogadro-data
(/usr/share/avogadro2/crystals/clays/Zn2SiO5H2-Hemimorphite.cif and
arsenides/CoAs3-Skutterudite.cif): cell, operators and atom sites as there, the
displacement loop of hemimorphite left out. cctbx reads each written file; its scatterers
are then typed by the element they stand for (the site "Wat5" is water oxygen, O; "Co0" is
Co, "As0" is As), and it computes, for 30 reflections that the group does not extinguish, by
direct summation over the unit cell:
- X-rays: the four-Gaussian form factors of the neutral elements (cctbx's "it1992" table),
  no f', f'';
- neutrons: the bound coherent lengths of the elements (Neutron News 1992), in 10^-12 cm.
FIXTURE_DIR/element_rules_reference.txt gets, per file, "file NAME", one line "site LABEL ELEMENT"
per atom and lines "h k l s |F_xray| |F_neutron|" (s = sin(theta)/lambda).
"""
import os
import sys

import iotbx.cif
from cctbx import miller
from cctbx.array_family import flex
from cctbx.eltbx import neutron, xray_scattering

SOURCE = "/usr/share/avogadro2/crystals"
FILES = {
    "hemimorphite_water_label.cif": ("clays/Zn2SiO5H2-Hemimorphite.cif", "_atom_site_aniso_label"),
    "skutterudite_neutral_types.cif": ("arsenides/CoAs3-Skutterudite.cif", None),
}
ELEMENT = {"Zn": "Zn", "Si": "Si", "O1": "O", "O2": "O", "O-H3": "O", "O4": "O", "Wat5": "O", "Co1": "Co",
           "As1": "As"}


def copy_without_loop(source, target, loop_item):
    """The file with the loop whose first item is loop_item left out."""
    lines = open(source).read().split("\n")
    out, skip = [], False
    for i, line in enumerate(lines):
        if loop_item and line.strip() == "loop_" and i + 1 < len(lines) and lines[i + 1].strip() == loop_item:
            skip = True
            continue
        if skip and line.strip() == "loop_":
            skip = False
        if not skip:
            out.append(line)
    open(target, "w").write("\n".join(out))


def sums(xs, indices, weight):
    work = xs.deep_copy_scatterers()
    work.scattering_type_registry(custom_dict={t: weight(t) for t in {sc.scattering_type for sc in work.scatterers()}})
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=True)
    return ms.structure_factors_from_scatterers(work, algorithm="direct").f_calc().data()


def main():
    folder = sys.argv[1]
    out = ["# |F| of CIF files with species by label and neutral type symbols "
           "(tools/structure_factors/make_element_rules_fixture.py)"]
    for name, (source, loop_item) in FILES.items():
        path = os.path.join(folder, name)
        copy_without_loop(os.path.join(SOURCE, source), path, loop_item)
        xs = list(iotbx.cif.reader(file_path=path).build_crystal_structures().values())[0]
        for sc in xs.scatterers():
            sc.scattering_type = ELEMENT[sc.label]
            sc.u_iso = 0.0
            sc.flags.set_use_u_iso(True)
            sc.flags.set_use_u_aniso(False)
        candidates = [(h, k, l) for h in range(0, 5) for k in range(-3, 4) for l in range(1, 5)]
        absent = miller.set(xs.crystal_symmetry(), flex.miller_index(candidates)).sys_absent_flags().data()
        indices = [hkl for hkl, a in zip(candidates, absent) if not a][:30]
        ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices))
        stol = [ms.unit_cell().stol(i) for i in indices]
        fx = sums(xs, indices, lambda e: xray_scattering.it1992(e, True).fetch())
        fn = sums(xs, indices, lambda e: xray_scattering.gaussian(
            neutron.neutron_news_1992_table(e, True).bound_coh_scatt_length().real / 10.0))
        out.append("file " + name)
        for sc in xs.scatterers():
            out.append("site %s %s" % (sc.label, sc.scattering_type))
        for i, hkl in enumerate(indices):
            out.append("%d %d %d %.6f %.5f %.6f" % (hkl + (stol[i], abs(complex(fx[i])), abs(complex(fn[i])))))
    open(os.path.join(folder, "element_rules_reference.txt"), "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
