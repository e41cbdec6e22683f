#!/usr/bin/python3
"""Real Gaunt coefficients G(i, j; LM) = ∫ y_i y_j y_LM dΩ of the orbital form-factor models.

The real harmonics are those of the library (Condon-Shortley phase, orthonormal):
  y_lm+ = (Y_l^m + (-1)^m Y_l^-m) / sqrt 2,  y_lm- = (Y_l^m - (-1)^m Y_l^-m) / (i sqrt 2),
  y_l0 = Y_l^0,
with Y_l^m the complex harmonics of sympy.physics.wigner.gaunt. For an orbital of order l
(1, 2, 3) the components are in the model order m = l cosine, m = l sine, ..., m = 1 cosine,
m = 1 sine, m = 0; the density harmonics LM (L = 2, ..., 2l even) in the order 0, 1+, 1-,
2+, 2-, ...  Writes refinement/form_factors/real_gaunt_table.cpp with the entries i <= j
that are not zero.
"""
import sys
from sympy import I, Rational, S, expand, im, nsimplify, re, simplify, sqrt
from sympy.physics.wigner import gaunt


def real_to_complex(l, m, kind):
    """The real harmonic (l, m, kind) as {complex m: coefficient}; kind 1 cosine, -1 sine."""
    if m == 0:
        return {0: S(1)}
    s = (-1) ** m
    if kind > 0:
        return {m: 1 / sqrt(2), -m: s / sqrt(2)}
    return {m: 1 / (I * sqrt(2)), -m: -s / (I * sqrt(2))}


def components(l):
    out = []
    for m in range(l, 0, -1):
        out.append((m, 1))
        out.append((m, -1))
    out.append((0, 1))
    return out


def density_harmonics(L):
    out = [(0, 1)]
    for m in range(1, L + 1):
        out.append((m, 1))
        out.append((m, -1))
    return out


def real_gaunt(l1, c1, l2, c2, l3, c3):
    total = S(0)
    for m1, a1 in real_to_complex(l1, *c1).items():
        for m2, a2 in real_to_complex(l2, *c2).items():
            for m3, a3 in real_to_complex(l3, *c3).items():
                if m1 + m2 + m3 != 0:
                    continue
                total += a1 * a2 * a3 * gaunt(l1, l2, l3, m1, m2, m3)
    total = simplify(expand(total))
    assert abs(complex(total.evalf(30)).imag) < 1e-25, total
    return re(total)


def main():
    rows = []
    for l in (1, 2, 3):
        comps = components(l)
        for i, ci in enumerate(comps, 1):
            for j, cj in enumerate(comps, 1):
                if j < i:
                    continue
                for L in range(2, 2 * l + 1, 2):
                    for k, ck in enumerate(density_harmonics(L)):
                        v = real_gaunt(l, ci, l, cj, L, ck)
                        if v != 0:
                            rows.append((l, i, j, L, k, v))
    out = sys.argv[1] if len(sys.argv) > 1 else "refinement/form_factors/real_gaunt_table.cpp"
    with open(out, "w") as f:
        f.write("// real_gaunt_table.cpp\n")
        f.write("// Written by tools/form_factors/real_gaunt.py (sympy.physics.wigner.gaunt, transformed\n")
        f.write("// to the real harmonics of the library); do not edit.\n")
        f.write('#include "refinement/form_factors/real_gaunt.hpp"\n\nnamespace ks {\n\n')
        f.write("const std::array<Real_Gaunt_Entry, %d> REAL_GAUNT_TABLE{{\n" % len(rows))
        for l, i, j, L, k, v in rows:
            f.write("    {%d, %d, %d, %d, %d, %s},  // %s\n" % (l, i, j, L, k, "%.17g" % float(v.evalf(30)), v))
        f.write("}};\n\n}  // namespace ks\n")
    print(len(rows), "entries")


if __name__ == "__main__":
    main()
