#!/usr/bin/python3
"""Invariant subspaces of the moment and of its first-harmonic Fourier coefficients at a
table of sites of the superspace group Cmmm(00g)s00 (generators as in the control-file
fixture mod_superspace.pcr), as numpy null spaces of (stabilizer average - identity).

Writes refinement/codes/tests/data/superspace_free_parameters.txt: one line per site with
x y z, the dimension of the moment subspace and its 3 x 3 projector (row by row), then the
dimension of the modulation subspace (harmonic q = 1) and its 6 x 6 projector."""
from fractions import Fraction as F
import itertools
import numpy as np

GENS = ["x1+1/2,x2+1/2,x3,x4", "-x1,-x2,-x3,-x4", "-x1,x2,x3,x4+1/2", "x1,-x2,x3,x4"]
D = 4


def parse(op):
    m = np.zeros((D + 1, D + 1), dtype=object)
    m[:, :] = F(0)
    m[D, D] = F(1)
    for i, part in enumerate(op.split(",")):
        part = part.replace("-", "+-")
        for term in filter(None, part.split("+")):
            sign = -1 if term.startswith("-") else 1
            term = term.lstrip("-")
            if term.startswith("x"):
                m[i, int(term[1]) - 1] = F(sign)
            else:
                m[i, D] += sign * F(term)
    return m


def norm(m):
    m = m.copy()
    for i in range(D):
        m[i, D] = m[i, D] % 1
    return m


def key(m):
    return tuple(m.flatten())


def closure(gens):
    ops = {key(norm(np.identity(D + 1, dtype=object) * F(1))): norm(np.identity(D + 1, dtype=object) * F(1))}
    changed = True
    while changed:
        changed = False
        for a in list(ops.values()):
            for g in gens:
                p = norm(a.dot(g))
                if key(p) not in ops:
                    ops[key(p)] = p
                    changed = True
    return list(ops.values())


def null_projector(a):
    u, s, vt = np.linalg.svd(a - np.identity(a.shape[0]))
    basis = vt[s < 1e-8].T if np.any(s < 1e-8) else np.zeros((a.shape[0], 0))
    # an orthonormal basis of the null space gives its projector
    return basis.shape[1], basis.dot(basis.T)


def main():
    ops = closure([parse(g) for g in GENS])
    assert len(ops) == 16, len(ops)
    sites = [(0, 0, 0), (0, 0, 0.5), (0.25, 0.25, 0), (0, 0.3, 0), (0.2, 0, 0), (0, 0, 0.17),
             (0.2, 0.3, 0), (0, 0.3, 0.1), (0.2, 0, 0.4), (0.1, 0.2, 0.3)]
    lines = []
    for x in sites:
        xv = np.array(x, dtype=float)
        stab = []
        for op in ops:
            r = np.array(op[:3, :3], dtype=float)
            t = np.array(op[:3, D], dtype=float)
            e = r.dot(xv) + t - xv
            if np.all(np.abs(e - np.round(e)) < 1e-6):
                stab.append(op)
        am = np.zeros((3, 3))
        s6 = np.zeros((6, 6))
        for op in stab:
            r = np.array(op[:3, :3], dtype=float)
            T = np.linalg.det(r) * r  # time inversion +1 in every operator
            am += T
            eps = float(op[3, 3])
            mvec = np.array(op[3, :3], dtype=float)
            phi = 2 * np.pi * (float(op[3, D]) + mvec.dot(xv))
            s = 1.0 if eps == 1 else -1.0
            c, sg = np.cos(phi), np.sin(phi)
            s6 += np.block([[c * T, -s * sg * T], [sg * T, s * c * T]])
        am /= len(stab)
        s6 /= len(stab)
        nm, pm = null_projector(am)
        nf, pf = null_projector(s6)
        vals = list(x) + [nm] + list(pm.flatten()) + [nf] + list(pf.flatten())
        lines.append(" ".join("%d" % v if isinstance(v, int) else "%.8f" % v for v in vals))
    out = "refinement/codes/tests/data/superspace_free_parameters.txt"
    with open(out, "w") as f:
        f.write("# x y z  n_moment P_moment(9)  n_modulation P_modulation(36); tools/superspace_sf/free_parameters.py\n")
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
