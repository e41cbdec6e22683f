#!/usr/bin/python3
"""Flipping ratios of a small centrosymmetric collinear ferromagnet, in closed form.

The structure: an orthorhombic cell 4 x 5 x 6 A, two operators (x, y, z) and (-x, y, -z)
summed with cosines only and doubled (a centrosymmetric sum), a magnetic atom with a
spherical form factor c0 <j0> + c2 <j2> (the <jL> of the test coefficients, times
0.269542) and anisotropic displacements, and a non-magnetic atom. For each reflection
the ratio R = I+/I- is formed for the polarisations P+ = 0.95 and P- = 0.90 without
extinction and with the isotropic extinction of the three intensities (G = 40,
lambda = 0.84), and dR/dc0, dR/dc2, dR/dscale and dR/dG by central differences of the
whole calculation in double precision.

Writes refinement/form_factors/tests/data/flipping_ratio_structure.txt:
  h k l q  R dR/dc0 dR/dc2 dR/dscale  R_ext dR_ext/dc0 dR_ext/dc2 dR_ext/dscale dR_ext/dG
"""
import pathlib

import numpy as np

JL = np.array([0.4, 12., 0.5, 4., 0.1, 1., 0.0,
               1.5, 9., 0.8, 3., 0.2, 1., 0.01,
               0.7, 8., 0.3, 2., 0.1, 1., 0.002,
               0.2, 6., 0.1, 2., 0.05, 1., 0.001]).reshape(4, 7)
CELL = np.array([4.0, 5.0, 6.0])
OPS = [np.eye(3, dtype=int), np.diag([-1, 1, -1])]
CEN = 2
POLARP, POLARM = 0.95, 0.90
LAMBDA = 0.84
MAGNETIC = dict(x=np.array([0.1, 0.2, 0.3]), biso=0.4, occ=1.0, b=0.954,
                betas=np.array([0.002, 0.003, 0.001, 0.0005, 0.0, -0.0004]))
OTHER = dict(x=np.array([0.25, 0.4, 0.05]), biso=0.6, occ=0.5, b=0.5803, betas=np.zeros(6))
REFLECTIONS = [((1, 0, 0), 1.0), ((1, 1, 0), 0.8), ((0, 2, 1), 0.6), ((2, 1, 1), 1.0),
               ((1, -2, 3), 0.7), ((3, 0, -2), 0.9), ((2, 2, 2), 0.5), ((0, 0, 4), 1.0)]


def jl(s2):
    out = []
    for k, g in enumerate(JL):
        v = g[6] + g[0] * np.exp(-g[1] * s2) + g[2] * np.exp(-g[3] * s2) + g[4] * np.exp(-g[5] * s2)
        out.append(v if k == 0 else v * s2)
    return out


def operator_sum(atom, h):
    total = 0.0
    for R in OPS:
        hp = h @ R
        b = atom['betas']
        T = np.exp(-(b[0] * hp[0]**2 + b[1] * hp[1]**2 + b[2] * hp[2]**2 + 2 * b[3] * hp[0] * hp[1] +
                     2 * b[4] * hp[0] * hp[2] + 2 * b[5] * hp[1] * hp[2]))
        total += T * np.cos(2 * np.pi * hp @ atom['x'])
    return total


def factors(h, c0, c2, scale):
    h = np.array(h, dtype=float)
    s2 = np.sum((h / CELL)**2) / 4
    w = lambda a: a['occ'] * np.exp(-a['biso'] * s2)
    fn = sum(w(a) * a['b'] * operator_sum(a, h) for a in (MAGNETIC, OTHER))
    j = jl(s2)
    f = 0.269542 * (c0 * j[0] + c2 * j[1])
    fm = scale * w(MAGNETIC) * f * operator_sum(MAGNETIC, h)
    return s2, fn, fm


def ratio(h, q, c0, c2, scale, G=None):
    s2, fn, fm = factors(h, c0, c2, scale)
    x = fn * fm
    if G is None:
        return (fn**2 + q * fm**2 + 2 * POLARP * q * x) / (fn**2 + q * fm**2 - 2 * POLARM * q * x)
    sl = s2 * LAMBDA**2
    sin2t = 2 * np.sqrt(sl * (1 - sl))
    c = 0.001 * LAMBDA**3
    y = [1 / np.sqrt(1 + G * c * I / sin2t)
         for I in (fn**2 + q * (fm**2 + 2 * x), fn**2 + q * (fm**2 - 2 * x), q * (1 - q) * fm**2)]
    yp, ym, ysf = y
    ap = (yp * (1 + POLARP) + ym * (1 - POLARP)) / 2
    bp = (yp * (1 + POLARP) - ym * (1 - POLARP)) / 2
    am = (yp * (1 - POLARM) + ym * (1 + POLARM)) / 2
    bm = (yp * (1 - POLARM) - ym * (1 + POLARM)) / 2
    S = fn**2 + q**2 * fm**2
    F = ysf * q * (1 - q) * fm**2
    return (S * ap + 2 * q * bp * x + F) / (S * am + 2 * q * bm * x + F)


def central(fun, p, i, step=1e-6):
    a, b = list(p), list(p)
    a[i] += step
    b[i] -= step
    return (fun(*a) - fun(*b)) / (2 * step)


def main():
    c0, c2, scale, G = 2.0, 0.5, 0.9, 40.0
    out = pathlib.Path(__file__).resolve().parents[2] / 'refinement/form_factors/tests/data/flipping_ratio_structure.txt'
    lines = ['# h k l q  R dR/dc0 dR/dc2 dR/dscale  R_ext dR_ext/dc0 dR_ext/dc2 dR_ext/dscale dR_ext/dG',
             '# made by tools/form_factors/flipping_ratio_structure.py (numpy closed form, central differences)']
    for h, q in REFLECTIONS:
        plain = lambda a, b, s: ratio(h, q, a, b, s)
        ext = lambda a, b, s, g: ratio(h, q, a, b, s, g)
        p3, p4 = (c0, c2, scale), (c0, c2, scale, G)
        row = [plain(*p3)] + [central(plain, p3, i) for i in range(3)]
        row += [ext(*p4)] + [central(ext, p4, i) for i in range(4)]
        lines.append('%d %d %d %.3f ' % (*h, q) + ' '.join('%.9e' % v for v in row))
    out.write_text('\n'.join(lines) + '\n')
    print('wrote', out)


if __name__ == '__main__':
    main()
