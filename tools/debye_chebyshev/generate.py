#!/usr/bin/env python3
"""Chebyshev coefficients of the Debye functions of orders 1 to 4.

For each order n, prints the 19 coefficients a(0..18) of the expansion of
DEBYEn(x) + n x / (2 (n + 1)) in t = x^2/8 - 1 over 0 <= x <= 4, in the
convention sum = a(0)/2 + a(1) T1(t) + ..., as C++ initialisers for
library/math/general_maths_functions.cpp.

Needs Debian's python3-mpmath (not needed by the build). Run:
    python3 tools/debye_chebyshev/generate.py
"""
import mpmath as mp

mp.mp.dps = 50
NODES = 120
TERMS = 19


def debye(n, x):
    if x == 0:
        return mp.mpf(1)
    integral = mp.quad(lambda t: t**n / mp.expm1(t) if t != 0 else (mp.mpf(1) if n == 1 else mp.mpf(0)), [0, x])
    return n / x**n * integral


def coefficients(n):
    thetas = [mp.pi * (j + mp.mpf(1) / 2) / NODES for j in range(NODES)]
    values = []
    for th in thetas:
        t = mp.cos(th)
        x = mp.sqrt(8 * (t + 1))
        values.append(debye(n, x) + n * x / (2 * (n + 1)))
    return [2 * mp.fsum(v * mp.cos(k * th) for v, th in zip(values, thetas)) / NODES for k in range(TERMS)]


def main():
    for n in range(1, 5):
        a = coefficients(n)
        print(f"// order {n}")
        print("{" + ", ".join(repr(float(c)) for c in a) + "},")


if __name__ == "__main__":
    main()
