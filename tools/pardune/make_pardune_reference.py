#!/usr/bin/python3
"""Independent reference of pardune's powder patterns.

For the two bundled examples (NaCl with X-rays, PbSO4 with neutrons) this writes
programs/pardune/tests/data/pardune_reference.txt with
  * the reflections of cctbx (h k l, multiplicity, sin(theta)/lambda, |F|), X-ray form
    factors of the it1992 table with Sasaki's f', f'' at the wavelength, or neutron lengths;
  * the whole profile summed from those reflections by a numpy transcription of the
    Thompson-Cox-Hastings pseudo-Voigt synthesis (Caglioti widths, two sizes, powder
    Lorentz factor 1/(sin(theta) sin(2theta)), windows of 25 to 90 widths);
  * pymatgen's peaks (XRDCalculator for X-rays, with its polarisation factor divided out;
    NDCalculator for neutrons): 2theta and intensity relative to the strongest peak.
Run: /usr/bin/python3 tools/pardune/make_pardune_reference.py
"""
import math
import os

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.eltbx import sasaki
from pymatgen.analysis.diffraction.neutron import NDCalculator
from pymatgen.analysis.diffraction.xrd import XRDCalculator
from pymatgen.core import Lattice, Structure

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "programs", "pardune", "tests", "data", "pardune_reference.txt")

CASES = [
    dict(name="nacl_xray", job="xray", cell=(5.6402, 5.6402, 5.6402, 90, 90, 90), group="F m -3 m",
         atoms=[("Na1", "Na", (0, 0, 0), 1.0, 0.8), ("Cl1", "Cl", (0.5, 0.5, 0.5), 1.0, 0.0)],
         lam=1.54056, U=0.02, V=-0.02, W=0.12, X=0.0015, Ls=4900.0, Gs=4900.0, thmin=1.0, step=0.05, thmax=120.0),
    dict(name="pbso4_neutron", job="neutron", cell=(8.48, 5.398, 6.958, 90, 90, 90), group="P n m a",
         atoms=[("Pb", "Pb", (0.1879, 0.25, 0.1671), 1.0, 1.37), ("S", "S", (0.0654, 0.25, 0.6841), 1.0, 0.36),
                ("O1", "O", (0.9082, 0.25, 0.5955), 1.0, 1.40), ("O2", "O", (0.1935, 0.25, 0.5432), 1.0, 1.40),
                ("O3", "O", (0.0811, 0.0272, 0.8086), 1.0, 1.40)],
         lam=1.912, U=0.15, V=-0.40, W=0.38, X=0.0015, Ls=4900.0, Gs=4900.0, thmin=10.0, step=0.05, thmax=150.0),
]


def cctbx_reflections(c):
    sym = crystal.symmetry(unit_cell=c["cell"], space_group_symbol=c["group"])
    scatterers = []
    for label, el, site, occ, b in c["atoms"]:
        s = xray.scatterer(label=label, site=site, u=b / (8 * math.pi ** 2), occupancy=occ, scattering_type=el)
        if c["job"] == "xray":
            f = sasaki.table(el).at_angstrom(c["lam"])
            s.fp, s.fdp = f.fp(), f.fdp()
        scatterers.append(s)
    xs = xray.structure(crystal_symmetry=sym, scatterers=xray.flex.xray_scatterer(scatterers))
    xs.scattering_type_registry(table="neutron" if c["job"] == "neutron" else "it1992")
    smax = math.sin(math.radians(min(90.0, (c["thmax"] + 10.0) / 2))) / c["lam"]
    ms = miller.build_set(sym, anomalous_flag=False, d_min=1.0 / (2 * smax))
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    mult = ms.multiplicities().data()
    d = ms.d_spacings().data()
    out = []
    # cctbx's neutron lengths are in fm, pardune's in 10^-12 cm.
    unit = 0.1 if c["job"] == "neutron" else 1.0
    for h, m, dd, fc in zip(ms.indices(), mult, d, f.data()):
        out.append((h, int(m), 1.0 / (2 * dd), abs(fc) * unit))
    return out, sym.unit_cell().volume()


def tch_profile(c, refl, volume):
    npts = int((c["thmax"] - c["thmin"]) / c["step"] + 1.02)
    x = c["thmin"] + np.arange(npts) * c["step"]
    y = np.zeros(npts)
    lam = c["lam"]
    r = lam * 180.0 / math.pi
    cl, cg = r / c["Ls"], r / c["Gs"]
    for _, m, s, f in refl:
        sn = s * lam
        cs = math.sqrt(abs(1 - sn * sn))
        tn = sn / cs
        tt = 2 * math.degrees(math.asin(sn))
        hg = math.sqrt(cg * cg / cs ** 2 + c["W"] + (c["U"] * tn + c["V"]) * tn)
        hl = cl / cs + c["X"] * tn
        h = (hg ** 5 + 2.69269 * hg ** 4 * hl + 2.42843 * hg ** 3 * hl ** 2 + 4.47163 * hg ** 2 * hl ** 3 +
             0.07842 * hg * hl ** 4 + hl ** 5) ** 0.2
        q = hl / h
        eta = max(((0.11116 * q - 0.47719) * q + 1.36603) * q, 1e-6)
        k = int(math.floor(10 * eta + 0.5))
        fac = 25 if k <= 2 else 45 if k <= 5 else 60 if k <= 7 else 90
        w = fac * h
        inten = m * f * f * 0.5 / (cs * sn * sn) / volume
        sel = (x >= tt - w) & (x <= tt + w)
        d = x[sel] - tt
        g = 0.93943727 / h * np.exp(-2.7725887 * d * d / (h * h))
        lo = 0.63661975 / h / (1 + 4 * d * d / (h * h))
        y[sel] += inten * ((1 - eta) * g + eta * lo)
    return x, y


def pymatgen_peaks(c):
    a, b, cc, al, be, ga = c["cell"]
    latt = Lattice.from_parameters(a, b, cc, al, be, ga)
    st = Structure.from_spacegroup(c["group"].replace(" ", ""), latt, [e for _, e, _, _, _ in c["atoms"]],
                                   [p for _, _, p, _, _ in c["atoms"]])
    dw = {e: b for _, e, _, _, b in c["atoms"]}
    if c["job"] == "xray":
        pat = XRDCalculator(wavelength=c["lam"], debye_waller_factors=dw).get_pattern(
            st, scaled=False, two_theta_range=(c["thmin"], c["thmax"]))
        y = [i / (1 + math.cos(math.radians(t)) ** 2) for t, i in zip(pat.x, pat.y)]
    else:
        pat = NDCalculator(wavelength=c["lam"], debye_waller_factors=dw).get_pattern(
            st, scaled=False, two_theta_range=(c["thmin"], c["thmax"]))
        y = list(pat.y)
    top = max(y)
    return [(t, i / top) for t, i in zip(pat.x, y)]


def main():
    lines = ["# pardune reference: cctbx reflections, numpy TCH profile, pymatgen peaks"]
    for c in CASES:
        refl, vol = cctbx_reflections(c)
        x, y = tch_profile(c, refl, vol)
        peaks = pymatgen_peaks(c)
        lines.append("case %s %d %d %d" % (c["name"], len(refl), len(x), len(peaks)))
        for h, m, s, f in refl:
            lines.append("refl %d %d %d %d %.8f %.6f" % (h[0], h[1], h[2], m, s, f))
        for xi, yi in zip(x, y):
            lines.append("point %.4f %.6e" % (xi, yi))
        for t, i in peaks:
            lines.append("peak %.5f %.6f" % (t, i))
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
