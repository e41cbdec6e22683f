#!/usr/bin/python3
"""Independent references of the plotting program's profile fits, written once and pinned:

  programs/zorvek/tests/data/cw_three_peaks.xys      three overlapping pseudo-Voigt peaks on a
                                                     linear background, with noise
  programs/zorvek/tests/data/cw_three_peaks_fit.txt  their least-squares fit by scipy
  examples/zorvek/tof/tof_three_peaks.xys            a synthetic time-of-flight pattern: three
                                                     back-to-back exponentials convolved with a
                                                     Gaussian on a linear background, with noise
  programs/zorvek/tests/data/tof_three_peaks_fit.txt its least-squares fit by scipy
  programs/zorvek/tests/data/tof_three_peaks_maxima.txt  the maxima of its noiseless profile, where
                                                     a peak search should put the three peaks
  programs/zorvek/tests/data/tof_kernel_values.txt   the back-to-back exponentials convolved
                                                     with a pseudo-Voigt at central points and
                                                     far tails, by numerical convolution (and
                                                     through erfcx where the integrand is tiny)

The models are transcribed here from their published forms (pseudo-Voigt of Thompson, Cox and
Hastings; back-to-back exponentials of Von Dreele, Jorgensen and Windsor), with numpy/scipy only.

    /usr/bin/python3 tools/zorvek/make_fit_references.py
"""
import math
import os

import numpy as np
from scipy import integrate, optimize, special

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "programs", "zorvek", "tests", "data")
TOF_DIR = os.path.join(ROOT, "examples", "zorvek", "tof")
LN2 = math.log(2.0)


# --------------------------------------------------------------------------------------------
# Constant wavelength: pseudo-Voigt of FWHM H and Lorentzian fraction eta, area 1
# --------------------------------------------------------------------------------------------
def pseudo_voigt(x, x0, h, eta):
    d = x - x0
    lor = (2.0 / (math.pi * h)) / (1.0 + 4.0 * d * d / (h * h))
    gau = (2.0 / h) * math.sqrt(LN2 / math.pi) * np.exp(-4.0 * LN2 * d * d / (h * h))
    return eta * lor + (1.0 - eta) * gau


def cw_model(p, x, x0, x1):
    """p = b0, b1, pos1..3, int1..3, W, eta0: a straight background through (x0, b0), (x1, b1)."""
    b0, b1 = p[0], p[1]
    y = b0 + (b1 - b0) * (x - x0) / (x1 - x0)
    h = math.sqrt(p[8])
    for j in range(3):
        y = y + p[5 + j] * pseudo_voigt(x, p[2 + j], h, p[9])
    return y


def fit_report(fun, p0, names, out_path, header):
    r = optimize.least_squares(fun, p0, method="lm", xtol=1e-12, ftol=1e-12, gtol=1e-12)
    m, n = r.fun.size, r.x.size
    chi2 = float(np.sum(r.fun ** 2) / (m - n))
    cov = np.linalg.inv(r.jac.T @ r.jac)
    sig = np.sqrt(np.diag(cov))
    with open(out_path, "w") as f:
        f.write("# %s\n" % header)
        f.write("# scipy.optimize.least_squares (method lm); sigma = sqrt(diag((J^T J)^-1)), reduced chi2\n")
        f.write("chi2 %.8g\n" % chi2)
        for name, v, s in zip(names, r.x, sig):
            f.write("%s %.10g %.6g\n" % (name, v, s))
    return r.x, sig, chi2


def make_cw():
    rng = np.random.default_rng(137)
    x0, x1 = 29.0, 32.5
    x = np.round(np.arange(x0 - 0.5, x1 + 0.5 + 1e-9, 0.01), 5)
    truth = [100.0, 117.5, 30.0, 30.35, 31.2, 1000.0, 600.0, 800.0, 0.04, 0.3]
    y_true = cw_model(truth, x, x0, x1)
    y = y_true + rng.normal(0.0, 1.0, x.size) * np.sqrt(y_true)
    y = np.round(y, 3)
    s = np.round(np.sqrt(np.maximum(y, 1.0)), 4)
    with open(os.path.join(DATA, "cw_three_peaks.xys"), "w") as f:
        f.write("XYDATA\n")
        f.write("TITLE Three overlapping pseudo-Voigt peaks on a linear background\n")
        f.write("COND: X-ray-2theta-\n")
        f.write("FILE: cw_three_peaks.xys   Wavelengths:   1.54056  1.54056  0.00000\n")
        f.write("TEMP   300.000   300.000\n")
        f.write("INTER   1.0000  1.0000  0 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn\n")
        f.write("! MONITOR & N POINTS %12.2f%8d\n" % (0.0, x.size))
        f.write("! Scatt. Var., Profile Intensity, Standard Deviation \n")
        f.write("!     2theta            Y          Sigma \n")
        for a, b, c in zip(x, y, s):
            f.write("%14.5f%14.5f%14.5f\n" % (a, b, c))
    inside = (x > x0) & (x < x1)
    xi, yi, si = x[inside], y[inside], s[inside]
    start = [95.0, 110.0, 29.98, 30.37, 31.22, 900.0, 500.0, 700.0, 0.05, 0.2]
    names = ["background_1", "background_2", "Bragg_Pos_1", "Bragg_Pos_2", "Bragg_Pos_3", "Intensity_1",
             "Intensity_2", "Intensity_3", "W-Caglioti", "Eta0-PV"]
    fit_report(lambda p: (yi - cw_model(p, xi, x0, x1)) / si, start, names,
               os.path.join(DATA, "cw_three_peaks_fit.txt"),
               "pseudo-Voigt fit of cw_three_peaks.xys over 29 < 2theta < 32.5; U = V = Z = X = 0")


# --------------------------------------------------------------------------------------------
# Time of flight: back-to-back exponentials (rise alpha for dt < 0, decay beta) of area 1
# convolved with a pseudo-Voigt (Gaussian variance s2 = H^2/(8 ln 2), Lorentzian FWHM H)
# --------------------------------------------------------------------------------------------
def btb_gauss(dt, alpha, beta, s2):
    """Closed form of the Gaussian convolution, through erfcx where the terms are tiny."""
    dt = np.asarray(dt, dtype=float)
    s = math.sqrt(2.0 * s2)
    n = alpha * beta / (2.0 * (alpha + beta))
    u = 0.5 * alpha * (alpha * s2 + 2.0 * dt)
    y = (alpha * s2 + dt) / s
    v = 0.5 * beta * (beta * s2 - 2.0 * dt)
    z = (beta * s2 - dt) / s

    def term(a, b):
        # exp(a) erfc(b): erfcx for b >= 0, where exp(a - b^2) is moderate.
        a, b = np.atleast_1d(a).astype(float), np.atleast_1d(b).astype(float)
        out = np.empty_like(b)
        pos = b >= 0.0
        out[pos] = np.exp(a[pos] - b[pos] ** 2) * special.erfcx(b[pos])
        out[~pos] = np.exp(a[~pos]) * special.erfc(b[~pos])
        return out if out.size > 1 else out[0]

    return n * (term(u, y) + term(v, z))


def btb_numeric(dt, alpha, beta, h, eta):
    """Numerical convolution of the exponentials with the pseudo-Voigt."""
    norm = alpha * beta / (alpha + beta)
    s2 = h * h / (8.0 * LN2)

    def pv(t):
        d = dt - t
        lor = (2.0 / (math.pi * h)) / (1.0 + 4.0 * d * d / (h * h))
        gau = math.exp(-d * d / (2.0 * s2)) / math.sqrt(2.0 * math.pi * s2)
        return eta * lor + (1.0 - eta) * gau

    # Finite ranges that reach e^-60 of the exponentials, split at the pseudo-Voigt's centre
    # so that a narrow peak far from 0 is not missed.
    sigma = math.sqrt(s2)
    lo = min(dt, 0.0) - 60.0 * sigma - 60.0 / alpha
    hi = max(dt, 0.0) + 60.0 * sigma + 60.0 / beta

    def piece(f, a, b):
        cuts = sorted({a, b} | {c for c in (dt - 8 * sigma, dt, dt + 8 * sigma) if a < c < b})
        return sum(integrate.quad(f, c0, c1, limit=400, epsabs=0.0, epsrel=1e-12)[0] for c0, c1 in zip(cuts, cuts[1:]))

    left = piece(lambda t: norm * math.exp(alpha * t) * pv(t), lo, 0.0)
    right = piece(lambda t: norm * math.exp(-beta * t) * pv(t), 0.0, hi)
    return left + right


def make_kernel_table():
    rows = []
    # Central points and moderate tails: the numerical convolution, Gaussian and Lorentzian.
    for alpha, beta, h in [(0.2, 0.05, 47.1), (0.5, 0.1, 10.0), (1.0, 0.02, 5.0)]:
        for eta in (0.0, 0.3, 1.0):
            for k in (-6.0, -2.0, -0.5, 0.0, 0.5, 2.0, 6.0, 20.0):
                dt = k * h
                rows.append((dt, alpha, beta, h, eta, btb_numeric(dt, alpha, beta, h, eta)))
    # Wide peaks and far tails, Gaussian only, where exp(u) alone overflows: closed form with
    # erfcx, checked against the numerical convolution wherever that is representable.
    for alpha, beta, h in [(63.25, 0.05, 2.3548), (40.0, 30.0, 3.0), (2.0, 1.5, 80.0)]:
        for k in (-3.0, -1.0, 0.0, 1.0, 3.0, 10.0, 40.0):
            dt = k * h
            s2 = h * h / (8.0 * LN2)
            closed = float(btb_gauss(dt, alpha, beta, s2))
            if closed > 1e-250:
                num = btb_numeric(dt, alpha, beta, h, 0.0)
                assert abs(num - closed) <= 1e-7 * closed + 1e-300, (dt, alpha, beta, h, num, closed)
            rows.append((dt, alpha, beta, h, 0.0, closed))
    with open(os.path.join(DATA, "tof_kernel_values.txt"), "w") as f:
        f.write("# back-to-back exponentials (alpha, beta) convolved with a pseudo-Voigt (FWHM H, eta), area 1\n")
        f.write("#        dt            alpha         beta          H             eta           value\n")
        for r in rows:
            f.write("%.10g %.10g %.10g %.10g %.10g %.12g\n" % r)


def tof_model(p, x, x0, x1, d2tof):
    """p = b0, b1, T1..3, I1..3, alpha, beta, Sig-1 (variance Sig-1 d^2)."""
    b0, b1 = p[0], p[1]
    y = b0 + (b1 - b0) * (x - x0) / (x1 - x0)
    for j in range(3):
        d = p[2 + j] / d2tof
        s2 = abs(p[10] * d * d)
        y = y + p[5 + j] * btb_gauss(x - p[2 + j], p[8], p[9], s2)
    return y


def make_tof():
    rng = np.random.default_rng(1137)
    os.makedirs(TOF_DIR, exist_ok=True)
    x0, x1, d2tof = 9700.0, 10800.0, 5000.0
    x = np.arange(9600.0, 10900.0 + 1e-9, 2.0)
    truth = [200.0, 310.0, 10000.0, 10150.0, 10400.0, 100000.0, 60000.0, 80000.0, 0.2, 0.05, 100.0]
    y_true = tof_model(truth, x, x0, x1, d2tof)
    y = np.round(y_true + rng.normal(0.0, 1.0, x.size) * np.sqrt(y_true), 3)
    s = np.round(np.sqrt(np.maximum(y, 1.0)), 4)
    with open(os.path.join(TOF_DIR, "tof_three_peaks.xys"), "w") as f:
        f.write("XYDATA\n")
        f.write("TITLE Synthetic time-of-flight pattern: three back-to-back exponential peaks\n")
        f.write("COND: Neutrons-TOF-\n")
        f.write("FILE: tof_three_peaks.xys\n")
        f.write("TEMP   300.000   300.000\n")
        f.write("INTER   1.0000  1.0000  0 0.00000 <- internal multipliers for X, Y-Sigma, Interpol, StepIn\n")
        f.write("! MONITOR & N POINTS %12.2f%8d\n" % (0.0, x.size))
        f.write("! Scatt. Var., Profile Intensity, Standard Deviation \n")
        f.write("!        TOF            Y          Sigma \n")
        for a, b, c in zip(x, y, s):
            f.write("%14.5f%14.5f%14.5f\n" % (a, b, c))
    fine = np.arange(9600.0, 10900.0, 0.01)
    y_fine = tof_model(truth, fine, x0, x1, d2tof)
    top = np.where((y_fine[1:-1] > y_fine[:-2]) & (y_fine[1:-1] >= y_fine[2:]))[0] + 1
    with open(os.path.join(DATA, "tof_three_peaks_maxima.txt"), "w") as f:
        f.write("! maxima of the noiseless profile of tof_three_peaks.xys: TOF, intensity\n")
        for i in top:
            f.write("%12.2f%12.2f\n" % (fine[i], y_fine[i]))
    inside = (x > x0) & (x < x1)
    xi, yi, si = x[inside], y[inside], s[inside]
    start = [190.0, 300.0, 10003.0, 10147.0, 10402.0, 90000.0, 66000.0, 74000.0, 0.15, 0.06, 80.0]
    names = ["background_1", "background_2", "TOF___Pos_1", "TOF___Pos_2", "TOF___Pos_3", "Intensity_1",
             "Intensity_2", "Intensity_3", "Global-alpha", "Global-beta", "Global-Sig-1"]
    fit_report(lambda p: (yi - tof_model(p, xi, x0, x1, d2tof)) / si, start, names,
               os.path.join(DATA, "tof_three_peaks_fit.txt"),
               "back-to-back exponential fit of tof_three_peaks.xys over 9700 < TOF < 10800; d2tof 5000, "
               "Sig-2 = Sig-0 = eta = 0")


if __name__ == "__main__":
    make_cw()
    make_kernel_table()
    make_tof()
