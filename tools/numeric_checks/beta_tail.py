#!/usr/bin/python3
"""Lower-tail probabilities P(X <= x) of the beta distribution B(0.3, 4), from
scipy, for the tail test of Random_Beta in library/numerics/tests/test_random_deviates.cpp.

Needs python3-scipy (not needed by the build). Run:
    python3 tools/numeric_checks/beta_tail.py
"""
from scipy.special import betainc

A, B = 0.3, 4.0
for x in (1e-30, 1e-12, 1e-8, 1e-6, 1e-4, 1e-2, 0.1, 0.3):
    print(f"{{{x!r}, {betainc(A, B, x)!r}}},")
