#!/usr/bin/python3
"""Neutron intensities of SnS (Pnma) computed by cctbx, for the tavrin example.

Writes examples/tavrin/sns.hkl in the free layout "h k l F2 sigma", one reflection per
line, every independent reflection with d >= 1.0 A. The structure: a = 11.20, b = 3.99,
c = 4.33 A, Sn and S on 4c (x, 1/4, z), Biso 1.0.

Run: /usr/bin/python3 tools/tavrin/sns_intensities.py
"""
import os

from cctbx import crystal, xray
from cctbx.array_family import flex

SITES = [("Sn1", "Sn", (0.1194, 0.25, 0.1198)), ("S1", "S", (0.8508, 0.25, 0.4788))]


def structure():
    sym = crystal.symmetry(unit_cell=(11.20, 3.99, 4.33, 90, 90, 90), space_group_symbol="P n m a")
    scatterers = flex.xray_scatterer()
    for label, element, site in SITES:
        scatterers.append(xray.scatterer(label=label, site=site, b=1.0, scattering_type=element))
    xs = xray.structure(crystal_symmetry=sym, scatterers=scatterers)
    xs.scattering_type_registry(table="neutron")
    return xs


def main():
    xs = structure()
    miller = xs.build_miller_set(anomalous_flag=False, d_min=1.0)
    f = xs.structure_factors(d_min=1.0, algorithm="direct").f_calc()
    f = f.common_set(miller)
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "examples", "tavrin", "sns.hkl")
    with open(out, "w") as fh:
        for (h, k, l), fc in zip(f.indices(), f.data()):
            f2 = abs(fc) ** 2
            if f2 < 1e-6:
                continue
            fh.write("%4d%4d%4d %12.4f %10.4f\n" % (h, k, l, f2, 0.02 * f2 + 0.05))


if __name__ == "__main__":
    main()
