#!/usr/bin/python3
"""Reference fit, standard deviations and correlations of a decay on a background,
y = a exp(-b t) + c, from scipy.optimize.least_squares and numpy on the final
Jacobian; pinned into library/optimisation/tests/data/decay_sigmas.txt.

sigma(i) = sqrt(inv(J^T J)(i, i)) without a chi-square factor (LM_DER and LM_DIF);
LM_DERV multiplies by sqrt(max(chi2, 1)).
Run: /usr/bin/python3 tools/lsq/sigma_reference.py > library/optimisation/tests/data/decay_sigmas.txt
"""
import numpy as np
from scipy.optimize import least_squares

t = 0.5 * np.arange(20)
noise = 0.05 * np.sin(7.0 * np.arange(20)) + 0.03 * np.cos(3.0 * np.arange(20))
y = np.round(3.0 * np.exp(-0.4 * t) + 0.5 + noise, 6)


def residuals(p):
    return p[0] * np.exp(-p[1] * t) + p[2] - y


def jacobian(p):
    e = np.exp(-p[1] * t)
    return np.column_stack([e, -p[0] * t * e, np.ones_like(t)])


fit = least_squares(residuals, [1.0, 1.0, 0.0], jac=jacobian, xtol=1e-15, ftol=1e-15, gtol=1e-15)
j = jacobian(fit.x)
cov = np.linalg.inv(j.T @ j)
sigma = np.sqrt(np.diag(cov))
corr = cov / np.outer(sigma, sigma)
m, n = len(t), 3
chi2 = float(residuals(fit.x) @ residuals(fit.x)) / (m - n)
print("# decay y = a exp(-b t) + c: data t y, then x, sigma (no chi2 factor), chi2, correlation rows")
for ti, yi in zip(t, y):
    print("data %.6f %.6f" % (ti, yi))
print("x " + " ".join("%.10g" % v for v in fit.x))
print("sigma " + " ".join("%.10g" % v for v in sigma))
print("chi2 %.10g" % chi2)
for row in corr:
    print("corr " + " ".join("%.10g" % v for v in row))
