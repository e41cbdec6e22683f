#!/usr/bin/python3
"""Reference costs of the global search against groups of overlapping reflections, in numpy.

Usage (from the repository root):
  /usr/bin/python3 tools/global_search/group_cost_reference.py \
      > refinement/rigid_bodies/tests/data/group_cost_reference.txt

A fixed table of calculated intensities FF of reflections 1 .. 10 (reflection n at slot
first - n + 1 of the costed range) and of groups as a profile-decomposition file gives them:
first and last reflection, observed intensity, variance, abscissa and one weight per
reflection, the k-th for reflection NRef1 + k - 1. With scale s the calculated intensity of a
group is s * sum_k w_k FF(NRef1 + k - 1). Per weighting scheme Iwg the script writes the
R-factor 100 sum|Iobs - Icalc| / sum Iobs and the reduced chi-square
sum (Iobs - Icalc)^2 / sigma^2 / (Ngroups - Nre) with
  Iwg 1: sigma^2 = mean of the group variances
  Iwg 2: sigma^2 = var + 0.04 ((Iobs + 2 Icalc) / 3)^2
  Iwg 3: sigma^2 = (p1 m)^2 + var + p4 + p2 m,  m = p6 Iobs + (1 - p6) Icalc
  other: sigma^2 = var
and, for the renormalised scale s' = s * sum Iobs / sum Icalc, s' and the costs with it.

Output lines:
  scale <s>   nre <Nre>   weights <p1 .. p6>
  ff <n> <FF>                                   one per reflection
  group <NRef1> <NRef2> <Iobs> <var> <x> <w_1 .. w_n>
  icalc <g> <Icalc>                             with the scale s
  cost <Iwg> <R-factor> <reduced chi-square>    with the scale s
  rescaled <s'> <R-factor> <reduced chi-square for Iwg 0>
"""

import numpy as np

SCALE = 1.7
NRE = 2
WEIGHTS = [0.05, 0.3, -0.4, 0.2, 1.5, 0.33]  # p1 .. p6 (p3 and p5 are not used by groups)

FF = [812.5, 40.25, 133.0, 7.5, 256.75, 61.0, 19.5, 402.0, 88.25, 3.0]

# NRef1, NRef2, Iobs, variance, abscissa, weights (unequal, so that their order matters).
GROUPS = [
    (1, 1, 1400.0, 900.0, 12.5, [1.0]),
    (2, 4, 380.0, 160.0, 18.25, [0.7, 0.2, 0.1]),
    (5, 6, 560.0, 400.0, 24.0, [0.9, 0.35]),
    (7, 9, 800.0, 625.0, 31.75, [0.15, 0.6, 0.3]),
    (10, 10, 9.0, 4.0, 40.5, [0.8]),
]


def icalc(scale):
    ff = np.array(FF, dtype=np.float64)
    out = []
    for n1, n2, _, _, _, w in GROUPS:
        assert len(w) == n2 - n1 + 1
        out.append(scale * float(np.dot(np.array(w), ff[n1 - 1:n2])))
    return np.array(out)


def costs(scale, iwg):
    u = np.array([g[2] for g in GROUPS])
    var = np.array([g[3] for g in GROUPS])
    t = icalc(scale)
    r_factor = 100.0 * np.sum(np.abs(u - t)) / np.sum(u)
    p1, p2, _, p4, _, p6 = WEIGHTS
    if iwg == 1:
        s2 = np.full_like(u, np.mean(var))
    elif iwg == 2:
        s2 = var + 0.04 * ((u + 2.0 * t) / 3.0) ** 2
    elif iwg == 3:
        m = p6 * u + (1.0 - p6) * t
        s2 = (p1 * m) ** 2 + var + p4 + p2 * m
    else:
        s2 = var
    chi2 = np.sum((u - t) ** 2 / s2) / (len(GROUPS) - NRE)
    return r_factor, chi2


def main():
    print("scale %.8e nre %d weights %s" % (SCALE, NRE, " ".join("%.8e" % w for w in WEIGHTS)))
    for n, f in enumerate(FF, start=1):
        print("ff %d %.8e" % (n, f))
    for n1, n2, u, v, x, w in GROUPS:
        print("group %d %d %.8e %.8e %.8e %s" % (n1, n2, u, v, x, " ".join("%.8e" % q for q in w)))
    for g, t in enumerate(icalc(SCALE), start=1):
        print("icalc %d %.8e" % (g, t))
    for iwg in (0, 1, 2, 3):
        print("cost %d %.8e %.8e" % ((iwg,) + costs(SCALE, iwg)))
    rescaled = SCALE * sum(g[2] for g in GROUPS) / float(np.sum(icalc(SCALE)))
    print("rescaled %.8e %.8e %.8e" % ((rescaled,) + costs(rescaled, 0)))


if __name__ == "__main__":
    main()
