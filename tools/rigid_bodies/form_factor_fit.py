#!/usr/bin/python3
"""Reference fit of four Gaussians and a constant to a tabulated X-ray form factor, written
to refinement/rigid_bodies/tests/data/form_factor_fit.txt.

The table is the form factor of O (International Tables 1992 coefficients, cctbx it1992) at
s = sin(theta)/lambda = 0, 0.05, ..., 1.95; scipy.optimize.curve_fit fits
f(s) = sum a_i exp(-b_i s^2) + c from the start values 1, 2, ..., 9.

Lines: "table s f" for each point; "scipy_chi2 value"; "scipy_fit s f" for each point.
"""
import os

import numpy as np
from cctbx.eltbx import xray_scattering
from scipy.optimize import curve_fit

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                   "refinement/rigid_bodies/tests/data/form_factor_fit.txt")


def model(x, a1, b1, a2, b2, a3, b3, a4, b4, c):
    return a1 * np.exp(-b1 * x) + a2 * np.exp(-b2 * x) + a3 * np.exp(-b3 * x) + a4 * np.exp(-b4 * x) + c


g = xray_scattering.it1992("O").fetch()
s = np.arange(40) * 0.05
f = np.array([g.at_stol(v) for v in s])
p, _ = curve_fit(model, s * s, f, p0=[1, 2, 3, 4, 5, 6, 7, 8, 9], maxfev=200000)
fit = model(s * s, *p)
with open(OUT, "w") as out:
    for v, y in zip(s, f):
        out.write("table %.4f %.7f\n" % (v, y))
    out.write("scipy_chi2 %.9g\n" % float(np.sum((f - fit) ** 2)))
    for v, y in zip(s, fit):
        out.write("scipy_fit %.4f %.7f\n" % (v, y))
