#!/usr/bin/python3
"""Spin-density coefficients and map of a one-atom ferromagnet, with numpy's ifftn.

A cubic P 1 cell of edge 4 A holds one magnetic atom at (0.1, 0.2, 0.3) with Biso 0.5,
occupancy 1 and the spherical form factor c0 <j0>, c0 = 2 (the <j0> of the test
coefficients). Its magnetic structure factor in Bohr magnetons is
    F(h) = c0 <j0>(s) exp(-Biso s^2) exp(2 pi i h.x0).
The coefficients F/V of every reflection with |h|, |k|, |l| <= 3 and its Friedel mate
fill a 64^3 grid at (h mod 64, k mod 64, l mod 64); the density is
    rho(x) = sum_h F(h)/V exp(-2 pi i h.x) = 64^3 Re(ifftn(conj(G)))
(G is Hermitian). Writes refinement/export/tests/data/spin_density_map.txt with the
coefficients of some reflections (h k l |F| phase-in-degrees) and rho at some grid nodes
(i j k rho, 0-based).
"""
import pathlib

import numpy as np

J0 = (0.4, 12.0, 0.5, 4.0, 0.1, 1.0, 0.0)
A = 4.0
X0 = np.array([0.1, 0.2, 0.3])
BISO, C0 = 0.5, 2.0
N = 64
M = 3


def coefficient(h):
    s2 = np.sum((np.array(h) / A)**2) / 4
    j0 = J0[6] + J0[0] * np.exp(-J0[1] * s2) + J0[2] * np.exp(-J0[3] * s2) + J0[4] * np.exp(-J0[5] * s2)
    return C0 * j0 * np.exp(-BISO * s2) * np.exp(2j * np.pi * np.dot(h, X0))


def main():
    grid = np.zeros((N, N, N), dtype=complex)
    volume = A**3
    for h in range(-M, M + 1):
        for k in range(-M, M + 1):
            for l in range(-M, M + 1):
                if (h, k, l) == (0, 0, 0):
                    continue
                grid[h % N, k % N, l % N] = coefficient((h, k, l)) / volume
    rho = N**3 * np.fft.ifftn(np.conj(grid)).real
    out = pathlib.Path(__file__).resolve().parents[2] / 'refinement/export/tests/data/spin_density_map.txt'
    out.parent.mkdir(parents=True, exist_ok=True)
    lines = ['# made by tools/form_factors/spin_density_map.py (numpy ifftn)',
             '# C h k l |F| phase(deg): coefficients in Bohr magnetons',
             '# R i j k rho: the density at grid node (i, j, k), 0-based, first index along a']
    for h in [(1, 0, 0), (0, 1, 0), (1, 1, 1), (-2, 1, 3), (3, -3, 2), (0, 0, -1)]:
        f = coefficient(h)
        lines.append('C %d %d %d %.7e %.7e' % (*h, abs(f), np.degrees(np.angle(f)) % 360))
    peak = np.unravel_index(np.argmax(rho), rho.shape)
    nodes = [tuple(int(v) for v in peak), (0, 0, 0), (6, 13, 19), (32, 32, 32), (10, 5, 60), (63, 1, 17),
             (20, 40, 10), (7, 12, 20)]
    for n in nodes:
        lines.append('R %d %d %d %.7e' % (*n, rho[n]))
    out.write_text('\n'.join(lines) + '\n')
    print('wrote', out, 'peak at', peak)


if __name__ == '__main__':
    main()
