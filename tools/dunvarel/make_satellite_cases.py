#!/usr/bin/python3
"""Writes .sat files of satellites from a known cell and propagation vector, and pins the
figures the dunvarel tests check them against.

The satellite positions come from numpy's own reciprocal metric (the inverse of the direct
metric tensor), with small noise inside the acceptance window. For each case the script also
transcribes the scoring of a trial k (parents, windows, the first 24 candidates, the closest
one) in double precision and pins the R-factor of the known k, the index limits and the number
of parents. The box of parents holds the parent of every satellite the search can match: it
reaches beyond the largest observed d* by the window and the longest trial vector.

Run:  /usr/bin/python3 tools/dunvarel/make_satellite_cases.py
Writes programs/dunvarel/tests/data/*.sat, programs/dunvarel/tests/data/satellite_cases.txt
and examples/dunvarel/incommensurate_i.sat.
"""
import os
import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(ROOT, "programs", "dunvarel", "tests", "data")
EXAMPLE = os.path.join(ROOT, "examples", "dunvarel")

CENTRING = {"P": 1, "R": 2, "F": 3, "I": 4, "C": 5, "A": 6, "B": 7}


def allowed(code, h, k, l):
    return {1: True, 2: (-h + k + l) % 3 == 0, 3: (h + k) % 2 == 0 and (k + l) % 2 == 0,
            4: (h + k + l) % 2 == 0, 5: (h + k) % 2 == 0, 6: (k + l) % 2 == 0, 7: (h + l) % 2 == 0}[code]


def reciprocal_metric(cell):
    a, b, c, al, be, ga = cell
    ca, cb, cg = np.cos(np.radians([al, be, ga]))
    g = np.array([[a * a, a * b * cg, a * c * cb], [a * b * cg, b * b, b * c * ca], [a * c * cb, b * c * ca, c * c]])
    return np.linalg.inv(g)


def dstar(gi, v):
    v = np.atleast_2d(v)
    return np.sqrt(np.einsum("ij,jk,ik->i", v, gi, v))


# The special vectors of the search, in their order (thirds as the decimals the program holds).
T1, T2 = 0.33333, 0.66667
SPECIAL = [
    (0, 0, 0), (0.5, 0, 0), (0, 0.5, 0), (0, 0, 0.5), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5), (0.5, 0.5, 0.5),
    (0.25, 0, 0), (0, 0.25, 0), (0, 0, 0.25), (0.25, 0.25, 0), (0.25, 0, 0.25), (0, 0.25, 0.25), (0.25, 0.25, 0.25),
    (0.5, 0.25, 0.25), (0.25, 0.5, 0.25), (0.25, 0.25, 0.5), (0.5, 0.5, 0.25), (0.25, 0.5, 0.5), (0.5, 0.25, 0.5),
    (0.5, 0, 0.25), (0, 0.5, 0.25), (0.5, 0.25, 0), (0, 0.25, 0.5), (0.25, 0, 0.5), (0.25, 0.5, 0), (1.5, 0, 0),
    (0, 1.5, 0), (0, 0, 1.5), (1, 0, 0), (0, 1, 0), (0, 0, 1), (T1, 0, 0), (0, T1, 0), (0, 0, T1), (T1, T1, 0),
    (T1, 0, T1), (0, T1, T1), (T1, T1, T1), (T1, T2, 0), (T2, T1, 0), (T2, T2, 0), (T2, 0, T2), (0, T2, T2),
    (T2, T1, T2), (T2, T2, T1), (T1, T2, T2), (0.125, 0, 0), (0, 0.125, 0), (0, 0, 0.125), (0.125, 0.125, 0),
    (0.125, 0, 0.125), (0, 0.125, 0.125), (0.125, 0.125, 0.125), (0.125, 0.25, 0), (0.125, 0, 0.25),
    (0, 0.125, 0.25), (0.25, 0.125, 0), (0.25, 0, 0.125), (0, 0.25, 0.125), (0.25, 0.25, 0.125), (0.25, 0.125, 0.25),
    (0.125, 0.25, 0.25), (0.125, 0.25, 0.125), (0.125, 0.125, 0.25), (0, 0.5, 0.125), (0.5, 0, 0.125),
    (0.5, 0.125, 0), (0, 0.125, 0.5), (0.125, 0, 0.5), (0.125, 0.5, 0), (0.125, 0.5, 0.5), (0.5, 0.125, 0.5),
    (0.5, 0.5, 0.125), (0.5, 0.125, 0.125), (0.125, 0.5, 0.125), (0.125, 0.125, 0.5), (T1, 0.5, 0), (T1, 0, 0.5),
    (0, T1, 0.5), (0.5, T1, 0), (0.5, 0, T1), (0, 0.5, T1), (0.5, T1, 0.5), (0.5, 0.5, T1), (T1, 0.5, 0.5),
    (T1, 0.5, T1), (T1, T1, 0.5), (0.5, T1, T1)]
assert len(SPECIAL) == 90


def longest_trial_shift(gi, code, krange, harmonic, commensurate):
    """The longest n k (in d*) that the search tries: its special vectors and the corners of
    its grid box (at the harmonic order)."""
    tried = [k for k in SPECIAL if not (code == 1 and max(k) > 0.51)]
    longest = max(dstar(gi, np.array(tried, dtype=float)))
    if not commensurate:
        order = max(1, abs(harmonic))
        corners = [(krange[i & 1], krange[2 + ((i >> 1) & 1)], krange[4 + ((i >> 2) & 1)]) for i in range(8)]
        longest = max(longest, order * max(dstar(gi, np.array(corners, dtype=float))))
    return longest


def index_limits(cell, reach):
    """The box of parents of the search: an index h of a parent H is H.a, at most |H| a."""
    return tuple(int(np.trunc(reach * x)) for x in cell[:3])


def old_index_limits(cell, s):
    """The box of parents without a margin for k, for the case that shows it too small."""
    a, b, c, al, be, ga = cell
    ca, cb, cc = np.cos(np.radians([al, be, ga]))
    sa, sb, sc = np.sin(np.radians([al, be, ga]))
    g = 1 - ca * ca - cb * cb - cc * cc + 2 * ca * cb * cc
    v = a * b * c * np.sqrt(g)
    cas, cbs, ccs = (cb * cc - ca) / (sb * sc), (ca * cc - cb) / (sa * sc), (ca * cb - cc) / (sa * sb)
    sas, sbs, scs = [np.sqrt(abs(1 - x * x)) for x in (cas, cbs, ccs)]
    r1, r2, r3 = b * c * sc / v, a * c * sb / v, a * b * sa / v
    t = lambda x: int(np.trunc(x))
    return (max(t(s * scs / r1), t(s * sbs / r1)), max(t(s * scs / r2), t(s * sas / r2)),
            max(t(s * sbs / r3), t(s * sas / r3)))


def parents(code, lim, cap=50000):
    out = []
    for h in range(-lim[0], lim[0] + 1):
        for k in range(-lim[1], lim[1] + 1):
            for l in range(-lim[2], lim[2] + 1):
                if allowed(code, h, k, l):
                    out.append((h, k, l))
                    if len(out) == cap:
                        return np.array(out, dtype=float)
    return np.array(out, dtype=float)


def windows(mode, kind, x, lam, tau, dtt1):
    """d* and window half-widths of observed values, as the reader converts them."""
    x = np.asarray(x, dtype=float)
    if kind == "2THETA_LIST":
        return 2 * np.sin(np.radians(x) / 2) / lam, tau * np.radians(1) * np.cos(np.radians(x) / 2) / lam
    if kind == "TOF_LIST":
        return dtt1 / x, tau * dtt1 / x ** 2
    ds = {"D*_LIST": x, "Q_LIST": x / (2 * np.pi), "D_LIST": 1 / x}[kind]
    if mode == "CW":
        err = np.sqrt(4 - (lam * ds) ** 2) * tau * np.radians(1) / 2 / lam
        return ds, err * (x if kind == "D_LIST" else 1)
    return ds, (tau / (dtt1 * x * x) if kind == "D_LIST" else tau * ds * ds / dtt1)


def rfactor(gi, par, k, n, obs, err):
    sat = dstar(gi, par - k)
    if n:
        sat = np.concatenate([sat, dstar(gi, par - n * np.asarray(k))])
    total = 0.0
    for d, e in zip(obs, err):
        idx = np.nonzero(e >= np.abs(sat - d))[0][:24]
        if len(idx) == 0:
            return None
        total += np.min(np.abs(d - sat[idx]) / d)
    return 100 * total


def make_case(rng, name, spgr, cell, k, mode, kind, n_obs, lam=1.5406, tau=0.25, dtt1=0.0, harmonic=0,
              commensurate=False, krange=(0, 0.5, 0, 0.5, 0, 0.5), kdiv=(50, 50, 50), smax=0.62, out_dir=DATA,
              beyond_old_box=False, gap=0.012):
    code = CENTRING[spgr[0]]
    gi = reciprocal_metric(cell)
    k = np.asarray(k, dtype=float)
    box = 8
    cands = []
    for h in range(-box, box + 1):
        for kk in range(-box, box + 1):
            for l in range(-box, box + 1):
                if not allowed(code, h, kk, l):
                    continue
                for order in ([1, harmonic] if harmonic else [1]):
                    d = dstar(gi, np.array([h, kk, l]) - order * k)[0]
                    if 0.12 < d < smax:
                        cands.append((d, (h, kk, l), order))
    cands.sort()
    # Distinct peaks, well apart, with both orders present when a harmonic is given.
    chosen = []
    for d, hkl, order in cands:
        if all(abs(d - c[0]) > gap for c in chosen):
            chosen.append((d, hkl, order))
        if len(chosen) == n_obs:
            break
    if harmonic:
        assert any(c[2] == harmonic for c in chosen) and any(c[2] == 1 for c in chosen), name
    ds = np.array([c[0] for c in chosen])
    # Observed values in the list's unit, then noise within a sixth of the window.
    if kind == "2THETA_LIST":
        x = 2 * np.degrees(np.arcsin(lam * ds / 2))
    elif kind == "TOF_LIST":
        x = dtt1 / ds
    elif kind == "D*_LIST":
        x = ds.copy()
    elif kind == "Q_LIST":
        x = 2 * np.pi * ds
    else:
        x = 1 / ds
    _, err = windows(mode, kind, x, lam, tau, dtt1)
    noisy = ds + rng.uniform(-1, 1, len(ds)) * err / 6
    if kind == "2THETA_LIST":
        x = 2 * np.degrees(np.arcsin(lam * noisy / 2))
    elif kind == "TOF_LIST":
        x = dtt1 / noisy
    elif kind == "D*_LIST":
        x = noisy
    elif kind == "Q_LIST":
        x = 2 * np.pi * noisy
    else:
        x = 1 / noisy
    x = np.round(x, 5 if kind in ("D*_LIST", "Q_LIST", "D_LIST") else 3)
    if x[0] > x[-1]:
        x = x[::-1]
    obs, err = windows(mode, kind, x, lam, tau, dtt1)
    s = float(np.max(obs))
    lim = index_limits(cell, s + float(np.max(err)) + longest_trial_shift(gi, code, krange, harmonic, commensurate))
    if beyond_old_box:  # without the margin some observation has no parent at the known k
        assert rfactor(gi, parents(code, old_index_limits(cell, s)), k, harmonic, obs, err) is None, name
    par = parents(code, lim)
    r = rfactor(gi, par, k, harmonic, obs, err)
    assert r is not None, name
    lines = ["! Satellites of a known propagation vector (tools/dunvarel/make_satellite_cases.py)",
             f"TITLE {name}", f"SPGR {spgr}", "CELL " + " ".join(f"{v:.4f}" for v in cell), "SHORT-OUTPUT"]
    if commensurate:
        lines.append("K_COMMENSURATE")
    if harmonic:
        lines.append(f"HARMONIC {harmonic}")
    lines.append(f"CWTOL {lam:.5f} {tau:.3f}" if mode == "CW" else f"TOFTOL {dtt1:.3f} {tau:.3f}")
    lines.append("K_RANGE " + " ".join(f"{v:.4f}" for v in krange))
    lines.append("K_DIV " + " ".join(str(v) for v in kdiv))
    lines.append("!  position   intensity   background")
    lines.append(f"{kind} {len(x)}")
    fmt = "{:12.5f}" if kind in ("D*_LIST", "Q_LIST", "D_LIST") else "{:12.3f}"
    for v in x:
        lines.append(fmt.format(v) + "     1000.0     10.0")
    with open(os.path.join(out_dir, name + ".sat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    step = max((krange[2 * i + 1] - krange[2 * i]) / kdiv[i] for i in range(3))
    return f"{name} {k[0]:.5f} {k[1]:.5f} {k[2]:.5f} {step:.5f} {r:.6f} {lim[0]} {lim[1]} {lim[2]} {len(par)} {len(x)}"


def main():
    rng = np.random.default_rng(20261228)
    rows = [
        make_case(rng, "p_cw_incommensurate", "P m m m", (5.31, 6.07, 7.93, 90, 90, 90), (0.137, 0.0, 0.281),
                  "CW", "2THETA_LIST", 16),
        make_case(rng, "p_cw_commensurate", "P n m a", (5.31, 6.07, 7.93, 90, 90, 90), (0.5, 0.0, 0.25),
                  "CW", "2THETA_LIST", 16, kdiv=(20, 20, 20)),
        make_case(rng, "i_cw_incommensurate", "I m m m", (4.12, 5.73, 8.31, 90, 90, 90), (0.213, 0.0, 0.337),
                  "CW", "2THETA_LIST", 16),
        make_case(rng, "f_tof_incommensurate", "F m m m", (5.42, 7.91, 10.33, 90, 90, 90), (0.0, 0.321, 0.117),
                  "TOF", "TOF_LIST", 16, tau=120.0, dtt1=6200.0),
        make_case(rng, "r_cw_commensurate", "R -3 m", (5.11, 5.11, 13.72, 90, 90, 120), (0.0, 0.0, 1.5),
                  "CW", "D_LIST", 14, commensurate=True),
        make_case(rng, "p_cw_harmonic", "P 1 2/c 1", (5.52, 6.71, 8.13, 90, 104.3, 90), (0.12, 0.0, 0.24),
                  "CW", "Q_LIST", 24, tau=0.12, harmonic=2, smax=0.75),
        make_case(rng, "i_tof_harmonic", "I b a m", (4.12, 5.73, 8.31, 90, 90, 90), (0.0, 0.17, 0.29),
                  "TOF", "D*_LIST", 24, tau=60.0, dtt1=6200.0, harmonic=2, smax=0.8),
        # Satellites whose parents lie beyond the largest observed d* by up to |k|.
        make_case(rng, "c_cw_monoclinic", "C 1 2/m 1", (5.2, 8.7, 6.9, 90, 103.5, 90), (0.27, 0.0, 0.35),
                  "CW", "2THETA_LIST", 24, smax=0.45, gap=0.002, beyond_old_box=True),
    ]
    with open(os.path.join(DATA, "satellite_cases.txt"), "w") as f:
        f.write("# name kx ky kz grid_step R_at_k(percent) Hmax Kmax Lmax parents observations\n")
        f.write("\n".join(rows) + "\n")
    os.makedirs(EXAMPLE, exist_ok=True)
    make_case(rng, "incommensurate_i", "I m m a", (5.63, 7.41, 9.86, 90, 90, 90), (0.1830, 0.0, 0.4120),
              "CW", "2THETA_LIST", 20, krange=(0, 0.5, 0, 0.5, 0, 0.5), kdiv=(100, 100, 100), smax=0.55,
              out_dir=EXAMPLE)
    print("\n".join(rows))


if __name__ == "__main__":
    main()
