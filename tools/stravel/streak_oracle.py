#!/usr/bin/python3
"""Reference intensities of a faulted stacking along a streak, from numpy, for the tests of
the stacking-fault program. Prints a C++ initialiser; the values are pinned in
programs/stravel/tests/data/fault_streak.inc.

Usage: /usr/bin/python3 streak_oracle.py > ../../programs/stravel/tests/data/fault_streak.inc

The model of examples/stravel/fcc_faults.svl seen by neutrons: one close-packed layer of one
atom, each next layer shifted by s1 = (2/3, 1/3, 1) with probability 1 - alpha or by
s2 = (1/3, 2/3, 1) with probability alpha, independently of the layers before (a deformation
fault). For independent shifts the intensity per layer of an infinite crystal is

    I(h, k, l) = |F|^2 Re[(1 + psi) / (1 - psi)],  psi = sum_s p_s exp(2 pi i (h sx + k sy + l sz)),

with F constant for a neutron scatterer. The streak (h, k) = (1, 0) from l = 0 to 2.5 in steps
of 0.01 is integrated over each step (16-point Gauss-Legendre on each), and the integrals are
divided by their mean, so that the constant |F|^2 drops out.
"""
import numpy as np

ALPHA = 0.1
H, K = 1, 0
L0, L1, DL = 0.0, 2.5, 0.01


def intensity(l):
    shifts = [((2 / 3, 1 / 3, 1.0), 1 - ALPHA), ((1 / 3, 2 / 3, 1.0), ALPHA)]
    psi = sum(p * np.exp(2j * np.pi * (H * s[0] + K * s[1] + l * s[2])) for s, p in shifts)
    return ((1 + psi) / (1 - psi)).real


nodes, weights = np.polynomial.legendre.leggauss(16)
n = int(round((L1 - L0) / DL))
bins = []
for j in range(n):
    a = L0 + j * DL
    b = a + DL
    x = 0.5 * (b - a) * nodes + 0.5 * (a + b)
    bins.append(0.5 * (b - a) * np.sum(weights * intensity(x)))
bins = np.array(bins) / np.mean(bins)
print(f"// {n} steps of the streak ({H}, {K}, l), l from {L0} in steps of {DL}; alpha = {ALPHA}.")
print("constexpr double Fault_Streak[] = {")
for k in range(0, n, 6):
    print("    " + ", ".join(f"{v:.8f}" for v in bins[k:k + 6]) + ",")
print("};")
