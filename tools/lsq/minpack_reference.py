#!/usr/bin/python3
"""Reference solutions of the standard least-squares test problems by
scipy.optimize.leastsq (MINPACK lmder/lmdif in double precision), pinned into
library/optimisation/tests/data/leastsq_reference.txt.

Each line: problem, driver (der or dif), info, nfev, then the solution x.
Run: /usr/bin/python3 tools/lsq/minpack_reference.py > library/optimisation/tests/data/leastsq_reference.txt
"""
import numpy as np
from scipy.optimize import leastsq

BARD_Y = [0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39, 0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39]
MEYER_Y = [34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744, 8261, 7030, 6005, 5147, 4427, 3820,
           3307, 2872]


def rosenbrock(x):
    return np.array([10.0 * (x[1] - x[0] ** 2), 1.0 - x[0]])


def rosenbrock_j(x):
    return np.array([[-20.0 * x[0], 10.0], [-1.0, 0.0]])


def powell(x):
    return np.array([x[0] + 10 * x[1], np.sqrt(5.0) * (x[2] - x[3]), (x[1] - 2 * x[2]) ** 2,
                     np.sqrt(10.0) * (x[0] - x[3]) ** 2])


def powell_j(x):
    s5, s10 = np.sqrt(5.0), np.sqrt(10.0)
    return np.array([[1, 10, 0, 0], [0, 0, s5, -s5], [0, 2 * (x[1] - 2 * x[2]), -4 * (x[1] - 2 * x[2]), 0],
                     [2 * s10 * (x[0] - x[3]), 0, 0, -2 * s10 * (x[0] - x[3])]])


def freudenstein(x):
    return np.array([-13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1], -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1]])


def freudenstein_j(x):
    return np.array([[1, x[1] * (10 - 3 * x[1]) - 2], [1, x[1] * (3 * x[1] + 2) - 14]])


def bard(x):
    f = []
    for i in range(1, 16):
        u, v = i, 16 - i
        w = min(u, v)
        f.append(BARD_Y[i - 1] - (x[0] + u / (x[1] * v + x[2] * w)))
    return np.array(f)


def bard_j(x):
    j = []
    for i in range(1, 16):
        u, v = i, 16 - i
        w = min(u, v)
        d = (x[1] * v + x[2] * w) ** 2
        j.append([-1.0, u * v / d, u * w / d])
    return np.array(j)


def meyer(x):
    t = 45.0 + 5.0 * np.arange(1, 17)
    return x[0] * np.exp(x[1] / (t + x[2])) - np.array(MEYER_Y, dtype=float)


def meyer_j(x):
    t = 45.0 + 5.0 * np.arange(1, 17)
    e = np.exp(x[1] / (t + x[2]))
    return np.column_stack([e, x[0] * e / (t + x[2]), -x[0] * x[1] * e / (t + x[2]) ** 2])


PROBLEMS = [
    ("rosenbrock", rosenbrock, rosenbrock_j, [-1.2, 1.0]),
    ("powell_singular", powell, powell_j, [3.0, -1.0, 0.0, 1.0]),
    ("freudenstein_roth", freudenstein, freudenstein_j, [0.5, -2.0]),
    ("bard", bard, bard_j, [1.0, 1.0, 1.0]),
    ("meyer", meyer, meyer_j, [0.02, 4000.0, 250.0]),
]

TOL = np.sqrt(np.finfo(float).eps)

print("# problem driver info nfev x...  (scipy.optimize.leastsq, ftol = xtol = %.10g, gtol 0, factor 100)" % TOL)
for name, f, j, x0 in PROBLEMS:
    n = len(x0)
    for driver in ("der", "dif"):
        kw = dict(full_output=True, ftol=TOL, xtol=TOL, gtol=0.0, factor=100.0)
        if driver == "der":
            x, _, info, _, ier = leastsq(f, np.array(x0), Dfun=j, maxfev=100 * (n + 1), **kw)
        else:
            x, _, info, _, ier = leastsq(f, np.array(x0), maxfev=200 * (n + 1), epsfcn=0.0, **kw)
        print(name, driver, ier, info["nfev"], " ".join("%.12g" % v for v in x))
