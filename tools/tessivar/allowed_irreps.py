#!/usr/bin/python3
"""Little groups at the point P of the body-centred cubic groups and at R of P 43 3 2 and
P 41 3 2, and the irreps allowed there.

For each (space group, k) the little co-group comes from cctbx's operators (as in
little_cogroups.py), and the irreps of the little group in which a lattice translation t
acts as exp(2 pi i k.t) are counted without building them: they are the irreps of the
finite group G' = Gk / {t : k.t integral}, a central extension of the co-group by the
phases k.t, on which that central subgroup acts as exp(2 pi i k.t).

- their number is the number of orbits, under the central subgroup, of the conjugacy
  classes of G' on which the central character is regular (g ~ z g only for z = 1 under
  the character);
- their dimensions come from the twisted regular representation of the co-group: a
  central element of its algebra (a random element averaged over conjugation) takes one
  value on each irrep, with multiplicity d^2.

Printed as C++ table rows for the tests of tessivar's little-group driver: the symbol, k,
the sorted rotations (9 integers each) and the sorted dimensions. Run with Debian's
python3, python3-cctbx and python3-numpy.
"""
from fractions import Fraction

import numpy as np
from cctbx import sgtbx

from little_cogroups import reciprocal_ok

H = Fraction(1, 2)
GROUPS = ["I 2 3", "I 21 3", "I m -3", "I a -3", "I 4 3 2", "I 41 3 2", "I -4 3 m", "I -4 3 d",
          "I m -3 m", "I a -3 d"]
CASES = ([(g, (H, H, H)) for g in GROUPS] +
         [("I a -3 d", k) for k in [(-H, -H, -H), (H, -H, H), (Fraction(3, 2), H, H)]] +
         [(g, (H, H, H)) for g in ["P 43 3 2", "P 41 3 2"]])


def little_group(symbol, k):
    """One (R, t) per rotation of the little co-group, t in fractions, and the lattice test."""
    sg = sgtbx.space_group_info(symbol).group()
    centring = [np.array([float(x) for x in t.as_double()]) for t in sg.ltr()]
    kv = np.array([float(x) for x in k])
    ops = {}
    for op in sg.all_ops():
        r = tuple(int(x) for x in op.r().num())
        g = kv @ np.array(r, dtype=float).reshape(3, 3) - kv
        if reciprocal_ok(g, centring) and r not in ops:
            den = op.t().den()
            ops[r] = tuple(Fraction(x, den) for x in op.t().num())
    return ops


def factor_system(ops, k):
    """The table (a, b) -> (c, k.tau mod 1) with (R_a,t_a)(R_b,t_b) = (E,tau)(R_c,t_c)."""
    keys = sorted(ops)
    mats = {r: np.array(r).reshape(3, 3) for r in keys}
    index = {r: i for i, r in enumerate(keys)}
    table = {}
    for a in keys:
        for b in keys:
            rc = tuple(int(x) for x in (mats[a] @ mats[b]).flatten())
            ta, tb, tc = ops[a], ops[b], ops[rc]
            tau = [sum(mats[a][i][j] * tb[j] for j in range(3)) + ta[i] - tc[i] for i in range(3)]
            phase = sum(k[i] * tau[i] for i in range(3)) % 1
            table[index[a], index[b]] = (index[rc], phase)
    return keys, table


def irrep_count(n, table):
    """Irreps of G' with the central character exp(2 pi i f): regular class orbits."""
    phases = {Fraction(0)}
    for _, f in table.values():
        phases.add(f)
    grown = True
    while grown:
        new = {(x + y) % 1 for x in phases for y in phases} - phases
        grown = bool(new)
        phases |= new
    elements = [(i, f) for i in range(n) for f in phases]

    def mul(x, y):
        c, f = table[x[0], y[0]]
        return c, (x[1] + y[1] + f) % 1

    identity = next(i for i in range(n) if table[i, i][0] == i and all(table[i, j][0] == j for j in range(n)))
    e = (identity, Fraction(0))
    inverse = {x: next(y for y in elements if mul(x, y) == e) for x in elements}
    classes, seen = [], set()
    for x in elements:
        if x in seen:
            continue
        cls = {mul(mul(g, x), inverse[g]) for g in elements}
        seen |= cls
        classes.append(frozenset(cls))
    orbits = set()
    for cls in classes:
        x = next(iter(cls))
        shifts = [z for z in phases if (x[0], (x[1] + z) % 1) in cls]
        if all(z == 0 for z in shifts):
            orbits.add(frozenset((g[0], (g[1] + z) % 1) for g in cls for z in phases))
    return len(orbits)


def irrep_dimensions(n, table, rng):
    """Dimensions from the multiplicities d^2 of a central element of the twisted algebra."""
    def rep(a):
        m = np.zeros((n, n), dtype=complex)
        for b in range(n):
            c, f = table[a, b]
            m[c, b] = np.exp(2j * np.pi * float(f))
        return m

    reps = [rep(a) for a in range(n)]
    x = sum(complex(*rng.normal(size=2)) * r for r in reps)
    x = x + x.conj().T
    z = sum(r @ x @ r.conj().T for r in reps) / n
    values = np.sort(np.linalg.eigvalsh(z))
    groups, start = [], 0
    for i in range(1, n + 1):
        if i == n or values[i] - values[i - 1] > 1e-6 * max(1.0, abs(values[-1])):
            groups.append(i - start)
            start = i
    dims = []
    for m in groups:
        d = int(round(m ** 0.5))
        assert d * d == m, (m, values)
        dims.append(d)
    return sorted(dims)


def main():
    rng = np.random.default_rng(236)
    for symbol, k in CASES:
        ops = little_group(symbol, k)
        keys, table = factor_system(ops, k)
        n = len(keys)
        count = irrep_count(n, table)
        dims = irrep_dimensions(n, table, rng)
        assert len(dims) == count and sum(d * d for d in dims) == n, (symbol, k, count, dims)
        ks = ", ".join(f"{float(x):#.7g}f" for x in k)
        body = ", ".join("{" + ",".join(str(v) for v in r) + "}" for r in keys)
        print(f'    {{"{symbol}", {{{ks}}}, {{{body}}}, {{{", ".join(map(str, dims))}}}}},')


if __name__ == "__main__":
    main()
