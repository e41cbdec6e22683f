#!/usr/bin/python3
"""Reference data of the peak-profile model.

True Voigt values (scipy.special.voigt_profile) for the test that checks the
Thompson-Cox-Hastings pseudo-Voigt, as C++ initialisers for
refinement/profile/tests/test_peak_shapes.cpp: rows of (HG, HL, x, V(x)), V the
area-normalised Voigt whose Gaussian and Lorentzian components have the full
widths HG and HL.

Needs Debian's python3-scipy (not needed by the build). Run:
    /usr/bin/python3 tools/profile_reference/generate.py
"""
import math

from scipy.special import voigt_profile


def voigt_rows():
    out = []
    for hg, hl in [(1.0, 0.0001), (1.0, 0.25), (1.0, 0.5), (1.0, 1.0), (0.5, 1.0), (0.2, 1.0), (0.0001, 1.0)]:
        sigma = hg / (2.0 * math.sqrt(2.0 * math.log(2.0)))
        gamma = hl / 2.0
        for x in [0.0, 0.25, 0.5, 0.75, 1.0, 1.5]:
            out.append("    {%.4f, %.4f, %.2f, %.9e}," % (hg, hl, x, voigt_profile(x, sigma, gamma)))
    return "\n".join(out)


if __name__ == "__main__":
    print("// HG, HL, x, Voigt value")
    print(voigt_rows())
