#!/usr/bin/python3
"""A flipping-ratio data set of a simple ferromagnet, with noise.

One magnetic atom at the origin of a cubic P m -3 m cell (a = 2.87 A, occupancy 1/48,
Biso 0.3, scattering length 0.954), its spherical form factor 0.269542 (c0 <j0> + c2 <j2>)
with the <j0>, <j2> of the test coefficients, c0 = 2.2 (the moment) and c2 = 0.35. The
structure factors are FN = b w and FM = w f (the operator sums cancel in the ratio), the
ratio R = (FN^2 + q FM^2 + 2 P+ q FN FM) / (FN^2 + q FM^2 - 2 P- q FN FM) with
P+ = 0.98, P- = 0.96, q drawn in [0.3, 1]; each ratio gets a Gaussian error of
sigma = 0.01 R + 0.002 (seeded).

Writes refinement/setup/tests/data/ferromagnet.int, a flipping-ratio file of the
integrated-intensity reader, and refinement/setup/tests/data/ferromagnet_true.txt with the
true c0 and c2.
"""
import pathlib

import numpy as np

J0 = (0.4, 12., 0.5, 4., 0.1, 1., 0.0)
J2 = (1.5, 9., 0.8, 3., 0.2, 1., 0.01)
A = 2.87
B_FE, BISO, OCC = 0.954, 0.3, 1.0 / 48.0
C0, C2 = 2.2, 0.35
POLARP, POLARM = 0.98, 0.96


def jl(g, s2, order):
    v = g[6] + g[0] * np.exp(-g[1] * s2) + g[2] * np.exp(-g[3] * s2) + g[4] * np.exp(-g[5] * s2)
    return v if order == 0 else v * s2


def ratio(h, q):
    s2 = float(np.dot(h, h)) / (4 * A * A)
    w = OCC * np.exp(-BISO * s2)
    fn = B_FE * w
    fm = w * 0.269542 * (C0 * jl(J0, s2, 0) + C2 * jl(J2, s2, 2))
    return ((fn**2 + q * fm**2 + 2 * POLARP * q * fn * fm) /
            (fn**2 + q * fm**2 - 2 * POLARM * q * fn * fm))


def main():
    rng = np.random.default_rng(84)
    rows = []
    for h in range(0, 5):
        for k in range(0, h + 1):
            for l in range(0, k + 1):
                if (h, k, l) == (0, 0, 0) or h * h + k * k + l * l > 24:
                    continue
                for q in rng.uniform(0.3, 1.0, size=2):
                    R = ratio(np.array([h, k, l]), q)
                    sigma = 0.01 * R + 0.002
                    rows.append((h, k, l, R + rng.normal(0.0, sigma), sigma, q))
    data = pathlib.Path(__file__).resolve().parents[2] / 'refinement/setup/tests/data'
    data.mkdir(parents=True, exist_ok=True)
    lines = ['Simple ferromagnet: flipping ratios made by tools/form_factors/ferromagnet_flipping_ratios.py',
             '(3i4,2f10.5,i4,5f8.4)',
             '! Lambda itypd ipow Polarp Polarm UB_mat Extinction Nuclear_SF',
             '  0.8400  2  0  0.9800  0.9600  0  0  0']
    for h, k, l, R, sigma, q in rows:
        lines.append('%4d%4d%4d%10.5f%10.5f%4d%8.4f%8.4f%8.4f%8.4f%8.4f' % (h, k, l, R, sigma, 1, q, 0, 0, 0, 0))
    (data / 'ferromagnet.int').write_text('\n'.join(lines) + '\n')
    (data / 'ferromagnet_true.txt').write_text('# c0 c2 of tools/form_factors/ferromagnet_flipping_ratios.py\n'
                                               '%.6f %.6f\n' % (C0, C2))
    print('wrote', len(rows), 'ratios')


if __name__ == '__main__':
    main()
