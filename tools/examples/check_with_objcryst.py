#!/usr/bin/python3
"""Compares the noise-free patterns of make_examples.py with Debian's python3-pyobjcryst.

Usage (from the repository root):
  /usr/bin/python3 tools/examples/check_with_objcryst.py

A second, independent powder calculation: for the isotropic phases of the examples
(PbSO4 by Cu K-alpha1 and by Cu K-alpha1/K-alpha2, Si by neutrons) pyobjcryst computes
the pattern with its own reflection list, form factors, Lorentz factor and pseudo-Voigt
(Caglioti widths in radians^2, eta = eta0 + eta1 * 2theta with 2theta in radians), and the
script prints the ratio of that pattern to the one of make_examples.py at every point above
2 per cent of the highest peak: a constant ratio (up to the small differences of the two
anomalous-dispersion tables) says that the two calculations share their conventions up to
the scale. pyobjcryst assumes an unpolarised beam, (1 + cos^2 2theta); its pattern is
brought to the monochromator form (1 + Cthm cos^2 2theta) of the examples before the
comparison. The corundum phase is left out (its displacements are anisotropic).
"""

import math
import os
import sys

import numpy as np
from pyobjcryst.atom import Atom
from pyobjcryst.crystal import Crystal
from pyobjcryst.general import RadiationType
from pyobjcryst.powderpattern import PowderPattern, ReflectionProfileType
from pyobjcryst.scatteringpower import ScatteringPowerAtom

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_examples as me  # noqa: E402

D2R = math.pi / 180.0


def objcryst_pattern(ex, ph, group, x, two_lines):
    c = Crystal(*ph["cell"][:3], group)
    for label, typ, px, py, pz, biso, occ, _ in ph["atoms"]:
        sp = ScatteringPowerAtom(label, typ.capitalize(), biso / (8.0 * math.pi ** 2))
        sp.SetBiso(biso)
        c.AddScatteringPower(sp)
        c.AddScatterer(Atom(px, py, pz, label, sp, occ))
    pp = PowderPattern()
    if ex["radiation"] == "xray":
        pp.SetRadiationType(RadiationType.RAD_XRAY)
        if two_lines:
            pp.SetWavelength("Cu", ex["ratio"])
        else:
            pp.SetWavelength(ex["wavelengths"][0])
    else:
        pp.SetRadiationType(RadiationType.RAD_NEUTRON)
        pp.SetWavelength(ex["wavelengths"][0])
    pp.SetPowderPatternX(np.radians(x))
    pp.SetPowderPatternObs(np.ones_like(x))
    pd = pp.AddPowderPatternDiffraction(c)
    pd.SetReflectionProfilePar(ReflectionProfileType.PROFILE_PSEUDO_VOIGT, ph["W"] * D2R ** 2, ph["U"] * D2R ** 2,
                               ph["V"] * D2R ** 2, ph["shape1"], ph["X"] / D2R)
    y = np.array(pp.GetPowderPatternCalc())
    if ex["radiation"] == "xray":
        c2 = np.cos(np.radians(x)) ** 2
        y *= (1.0 + ex["cthm"] * c2) / (1.0 + c2)
    return y


def ours(ex, ph, x, two_lines):
    e = dict(ex, phases=[ph], background=[0.0] * 6, zero=0.0, wdt=1000.0)
    if not two_lines:
        e["ratio"] = 0.0
    xs, _ = me.build_structure(ph, ex["radiation"])
    refl = me.reflections(xs, ex["radiation"], max(ex["wavelengths"]), me.LAST_TWO_THETA)
    return me.calculate(e, [refl], x)[1]


def main():
    cases = [(me.pbso4_xray(), 0, "Pnma", False), (me.pbso4_xray(), 0, "Pnma", True),
             (me.corundum_silicon_neutron(), 1, "Fd-3m:2", False)]
    for ex, ip, group, two in cases:
        ph = ex["phases"][ip]
        tmin, step, tmax = ex["range"]
        x = tmin + step * np.arange(int(round((tmax - tmin) / step)) + 1)
        a = ours(ex, ph, x, two)
        b = objcryst_pattern(ex, ph, group, x, two)
        m = a > 0.02 * a.max()
        r = b[m] / a[m]
        print(f"{ex['name']} {ph['name']}{' Ka1+Ka2' if two else ''}: {m.sum()} points, ratio {r.mean():.5g}, "
              f"relative spread {r.std() / r.mean():.2e}, range {r.min() / r.mean():.4f} .. {r.max() / r.mean():.4f}")


if __name__ == "__main__":
    sys.exit(main())
