#!/usr/bin/python3
"""Reference values of the object form-factor tests.

Writes OUTPUT_FILE (refinement/structure_factors/tests/data/form_factors_scipy.txt): for
pairs of (sin(theta)/lambda)^2 and radius, x = Q R with Q = 4 pi sqrt(s2) rounded to single
precision as the form factors round it, the spherical Bessel functions j_0 to j_4 of x and
their derivatives from scipy.special.spherical_jn, and the profile-2 sphere
60 (2x + x cos x - 3 sin x) / x^5 evaluated with mpmath at 40 digits.
"""
import sys

import mpmath
import numpy as np
from scipy.special import spherical_jn

CASES = [  # s2, radius
    (0.0004, 0.1), (0.01, 0.3), (0.02, 1.25), (0.05, 2.0), (0.1, 3.0),
    (0.15, 4.4), (0.25, 6.0), (0.36, 9.5), (0.0009, 0.004),
]


def main(path):
    mpmath.mp.dps = 40
    with open(path, "w") as out:
        out.write("# Spherical Bessel functions from scipy.special.spherical_jn for the object\n")
        out.write("# form factors; written by tools/form_factors/make_fixture.py. Do not edit.\n")
        out.write("# s2 R x j0..j4 dj0..dj4 sphere2\n")
        for s2, r in CASES:
            q = float(np.float32(12.566370614359172 * np.sqrt(np.float64(np.float32(s2)))))
            x = q * float(np.float32(r))
            j = [spherical_jn(n, x) for n in range(5)]
            dj = [spherical_jn(n, x, derivative=True) for n in range(5)]
            xm = mpmath.mpf(x)
            p2 = 60 * (2 * xm + xm * mpmath.cos(xm) - 3 * mpmath.sin(xm)) / xm ** 5
            vals = " ".join("%.17g" % v for v in j + dj)
            out.write("%.9g %.9g %.17g %s %.17g\n" % (s2, r, x, vals, float(p2)))


if __name__ == "__main__":
    main(sys.argv[1])
