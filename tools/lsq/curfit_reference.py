#!/usr/bin/python3
"""References of the Marquardt curve fit: a numpy transcription of the
gradient-expansion step (Bevington's CURFIT with a limited number of trials) and of
the fitting driver, in double precision, and the minimum and standard deviations
from scipy.optimize.least_squares and numpy, on two problems:

- peak: a Gaussian peak on a sloping background, weights 1 / y_obs;
- silver: the beta-decay counts of silver, two exponentials on a background, the
  worked example of the Marquardt fit in Bevington & Robinson's textbook (chapter 8),
  with its start values and weights 1 / y_obs; the data are read from the copy that
  Debian's cctbx ships with its scitbx examples.

Run:
  /usr/bin/python3 tools/lsq/curfit_reference.py peak > library/optimisation/tests/data/curfit_peak.txt
  /usr/bin/python3 tools/lsq/curfit_reference.py silver > library/optimisation/tests/data/curfit_silver.txt
"""
import sys

import numpy as np
from scipy.optimize import least_squares


def peak_problem():
    x = np.arange(61, dtype=float)
    truth = 10.0 + 0.1 * x + 80.0 * np.exp(-(x - 30.0) ** 2 / (2 * 4.0 ** 2))
    y = np.round(truth + 0.8 * np.sqrt(truth) * np.sin(1.7 * np.arange(61)), 1)

    def model(p):
        g = np.exp(-(x - p[3]) ** 2 / (2 * p[4] ** 2))
        yc = p[0] + p[1] * x + p[2] * g
        d = np.column_stack([np.ones_like(x), x, g, p[2] * g * (x - p[3]) / p[4] ** 2,
                             p[2] * g * (x - p[3]) ** 2 / p[4] ** 3])
        return yc, d

    return "peak on a background", x, y, model, np.array([5.0, 0.0, 50.0, 28.0, 3.0])


def silver_problem():
    import importlib.util
    import os
    # The package's extension module is not built in Debian: only the file is read.
    folder = os.path.dirname(importlib.util.find_spec("scitbx").origin)
    text = open(os.path.join(folder, "examples", "bevington", "silver.py")).read()
    rows = text.split("Time Counts\n")[1].split("\n\n")[0].strip().split("\n")
    table = np.array([[float(v) for v in r.split()] for r in rows])
    x, y = table[:, 0], table[:, 1]

    def model(p):
        e1, e2 = np.exp(-x / p[3]), np.exp(-x / p[4])
        yc = p[0] + p[1] * e1 + p[2] * e2
        d = np.column_stack([np.ones_like(x), e1, e2, p[1] * e1 * x / p[3] ** 2, p[2] * e2 * x / p[4] ** 2])
        return yc, d

    return "silver decay (textbook example)", x, y, model, np.array([10.0, 900.0, 80.0, 27.0, 225.0])


def main():
    title, x, y, model, start = {"peak": peak_problem, "silver": silver_problem}[sys.argv[1]]()
    w = 1.0 / y
    n, npts = len(start), len(x)

    def chi2_of(yc):
        return float(np.sum((y - yc) ** 2 * w)) / (npts - n)

    def curfit(a, lam):
        """One step: returns a, sa, lam, chi2, ifail, ntrials."""
        yc, d = model(a)
        beta = d.T @ ((y - yc) * w)
        alpha = d.T @ (d * w[:, None])
        chi2_1 = chi2_of(yc)
        limit = 40 if npts <= 2000 else 20
        t, accepted, ifail = 0, False, 0
        while True:
            t += 1
            s = np.sqrt(np.diag(alpha))
            A = alpha / np.outer(s, s)
            np.fill_diagonal(A, 1.0 + lam)
            Ainv = np.linalg.inv(A)
            if lam < 1e-20:
                chi2 = chi2_1
                break
            b = a + (Ainv @ (beta / s)) / s
            chi2 = chi2_of(model(b)[0])
            if t == limit or lam > 1e20:
                ifail = 1
                break
            if chi2 <= chi2_1:
                accepted = True
                break
            lam *= 10.0
        sa = np.sqrt(np.abs(np.diag(Ainv) / np.diag(alpha)))
        if accepted:
            a = b
        return a, sa, lam / 10.0, chi2, ifail, t

    print("# %s, weights 1/y: data x y, cycle number chi2 lambda ntrials, final a, final sa," % title)
    print("# final chi2 and lambda, then the minimum and sigmas of least_squares + numpy")
    for xi, yi in zip(x, y):
        print("data %.1f %.1f" % (xi, yi))
    a, lam, chi2_old = start.copy(), 0.001, 1.0e30
    converged = False
    for cycle in range(1, 31):
        a_new, sa, lam, chi2, ifail, ntrials = curfit(a, lam)
        assert ifail == 0
        if 100 * abs(chi2 - chi2_old) / chi2 < 1e-4:
            converged = True
            a = a_new  # the final undamped step starts from the converging step's parameters
            break
        chi2_old = chi2
        print("cycle %d %.9g %.9g %d" % (cycle, chi2, lam, ntrials))
        a = a_new
    assert converged
    lam = 5.0e-21 if lam > 10 else 0.0
    a, sa, lam, chi2, ifail, ntrials = curfit(a, lam)
    print("a " + " ".join("%.9g" % v for v in a))
    print("sa " + " ".join("%.9g" % v for v in sa))
    print("final %.9g %.9g" % (chi2, lam))

    fit = least_squares(lambda p: (model(p)[0] - y) * np.sqrt(w), start, xtol=1e-15, ftol=1e-15, gtol=1e-15)
    d = model(fit.x)[1]
    cov = np.linalg.inv(d.T @ (d * w[:, None]))
    print("minimum " + " ".join("%.9g" % v for v in fit.x))
    print("sigma " + " ".join("%.9g" % v for v in np.sqrt(np.diag(cov))))


main()
