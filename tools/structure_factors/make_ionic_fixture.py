#!/usr/bin/python3
"""Reference structure factors of structures whose CIF files give ionic type symbols.

Usage: /usr/bin/python3 make_ionic_fixture.py FIXTURE_DIR

For quartz, corundum and Y2O3 (CIF files of Debian's libavogadro-data copied into
FIXTURE_DIR, type symbols "Si4+", "Al3+", "Y3+", "O2-", no displacement parameters) cctbx
reads each file and computes, for 30 reflections that its group does not extinguish, by direct summation over the unit cell:
- X-rays: the four-Gaussian form factors of the ions from cctbx's "it1992" table, except
  O2-, for which the library tabulates another fit (4.758 exp(-7.831 s^2) + 3.637
  exp(-30.05 s^2) + 1.594) that is used instead; no f', f'';
- neutrons: the bound coherent lengths of the elements (cctbx's Neutron News 1992 table), in
  10^-12 cm;
- electrons: the Mott-Bethe factor 0.023934 (Z - f0(s)) / s^2 of each ion, Z that of its
  element, summed over cctbx's geometric sums of each species (a unit scatterer).
FIXTURE_DIR/ionic_reference.txt gets, per file, "file NAME" and lines
"h k l s |F_xray| |F_neutron| |F_electron|" (s = sin(theta)/lambda).
"""
import os
import sys

from cctbx import miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import neutron, xray_scattering
import iotbx.cif

MOTT_BETHE = 0.023934
FILES = ["quartz.cif", "corundum.cif", "y2o3.cif"]
LIBRARY_O2 = xray_scattering.gaussian((4.758, 3.637), (7.831, 30.05), 1.594)
Z = {"Si": 14, "Al": 13, "Y": 39, "O": 8}


def element(ion):
    return ion.rstrip("0123456789+-")


def form_factor(ion):
    return LIBRARY_O2 if ion == "O2-" else xray_scattering.it1992(ion, True).fetch()


def sums(xs, indices, weight):
    """F of the structure with each scatterer weighted by weight(scattering type)."""
    work = xs.deep_copy_scatterers()
    registry = {}
    for sc in work.scatterers():
        registry.setdefault(sc.scattering_type, weight(sc.scattering_type))
    work.scattering_type_registry(custom_dict=registry)
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=True)
    return ms.structure_factors_from_scatterers(work, algorithm="direct").f_calc().data()


def main():
    folder = sys.argv[1]
    out = ["# |F| of structures with ionic type symbols (tools/structure_factors/make_ionic_fixture.py)"]
    for name in FILES:
        xs = list(iotbx.cif.reader(file_path=os.path.join(folder, name)).build_crystal_structures().values())[0]
        ions = sorted({sc.scattering_type for sc in xs.scatterers()})
        assert all("+" in i or "-" in i for i in ions), ions
        # 30 reflections that the group does not extinguish.
        candidates = [(h, k, l) for h in range(0, 5) for k in range(-3, 4) for l in range(1, 5)]
        absent = miller.set(xs.crystal_symmetry(), flex.miller_index(candidates)).sys_absent_flags().data()
        indices = [hkl for hkl, a in zip(candidates, absent) if not a][:30]
        ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices))
        stol = [ms.unit_cell().stol(i) for i in indices]
        fx = sums(xs, indices, form_factor)
        fn = sums(xs, indices, lambda ion: xray_scattering.gaussian(
            neutron.neutron_news_1992_table(element(ion), True).bound_coh_scatt_length().real / 10.0))
        unit = xray_scattering.gaussian(1.0)
        fe = [0j] * len(indices)
        for ion in ions:
            g = sums(xs, indices, lambda t: unit if t == ion else xray_scattering.gaussian(0.0))
            for i, s in enumerate(stol):
                f0 = form_factor(ion).at_stol(s)
                fe[i] += MOTT_BETHE * (Z[element(ion)] - f0) / (s * s) * complex(g[i])
        out.append("file " + name)
        for i, hkl in enumerate(indices):
            out.append("%d %d %d %.6f %.5f %.6f %.5f" % (hkl + (stol[i], abs(complex(fx[i])), abs(complex(fn[i])),
                                                                abs(fe[i]))))
    open(os.path.join(folder, "ionic_reference.txt"), "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
