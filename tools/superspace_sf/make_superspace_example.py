#!/usr/bin/python3
"""Neutron powder pattern of a commensurate approximant, and the superspace model that refines it.

The modulated structure is that of approximant.py reduced to its magnetic part: Fe at
(0.1, 0.2, 0.3) of a 5 x 6 x 4 A cell with the moment M(x4) = M0 + C cos(2 pi x4) +
S sin(2 pi x4), x4 = q . r, q = (0, 0, 1/8). Its approximant, the 1 x 1 x 8 supercell in P1
with eight Fe atoms of the moments M(x4) of their cells, is written as an ordinary magnetic
phase (propagation vector 0) and ks2k computes its pattern (no cycle). Poisson noise is added
here to that calculated profile. The superspace description of the same structure (one (3+1)D
operator, one harmonic) is then written twice: with the true moments (the reference run of the
end-to-end test) and from a perturbed start of the two refined amplitudes.

The scale of the superspace phase is the supercell's times 8^2: its structure factor is that
of one average cell, the supercell's that of eight cells. The script computes both profiles
with the true moments and stops unless they agree to 1e-4 of the highest peak.

Usage: make_superspace_example.py KS2K_EXECUTABLE; run from the top of the source tree.
Writes examples/modulated_moment_neutron/{fe8.pcr,fe8.dat,true_values.json} and
refinement/examples_check/tests/data/modulated_moment_neutron_true.pcr."""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

N = 8
CELL = (5.0, 6.0, 4.0)
FE = np.array([0.1, 0.2, 0.3])
M0 = np.array([0.3, 0.0, 0.2])
C = np.array([0.0, 1.5, 0.4])
S = np.array([1.0, 0.0, 0.0])
START = {"Mcy": 1.2, "Msx": 1.25}
LAMBDA = 2.4
TH = (10.0, 0.05, 120.0)
BACK = 1000.0
SCALE_SUPER = 250.0
SCALE_SS = SCALE_SUPER * N * N
SEED = 20261228
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

HEAD = """{title}
!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut
   1   5   1   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0
!
!Ipr Ppl Ioc Mat Pcr Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana
   0   0   1   0   1   0   0   0   0   3   0   0   0   0   0   0   0
!
! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#  1
 {lam:.6f} {lam:.6f}  0.00000   70.000 12.0000  0.0000  0.0000    0.00    0.0000  0.0000
!
!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0
 {ncy:3d}  0.05  1.00  1.00  1.00  1.00     {t0:.4f}   {st:.6f}    {t1:.4f}   0.000   0.000
!
   {npar:5d}    !Number of refined parameters
!
!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1
   0.0000    0.00   0.0000    0.00   0.0000    0.00 0.000000    0.00   0
!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)
    {back:.4f}      0.0000      0.0000      0.0000      0.0000      0.0000
       {bcode}        0.00        0.00        0.00        0.00        0.00
!-------------------------------------------------------------------------------
!  Data for PHASE number:   1  ==> Current R_Bragg for Pattern#  1:     0.00
!-------------------------------------------------------------------------------
"""

PROFILE = """!-------> Profile Parameters for Pattern #  1
!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model
  {scale:.4f}   0.10000   0.00000   0.00000   0.00000   0.00000       0
       0.00        0.00        0.00        0.00        0.00        0.00
!       U         V          W           X          Y        GauSiz   LorSiz Size-Model
   0.300000  -0.300000   0.300000   0.000000   0.000000   0.000000   0.000000    0
       0.00       0.00       0.00       0.00       0.00       0.00       0.00
!     a          b         c        alpha      beta       gamma      #Cell Info
   {a:.6f}   {b:.6f}   {c:.6f}  90.000000  90.000000  90.000000
       0.00       0.00       0.00       0.00       0.00       0.00
!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4
  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000
     0.00     0.00     0.00     0.00     0.00     0.00
"""


def moment(n):
    x4 = (FE[2] + n) / N  # q . r of the atom of cell n, q = 1/8 along c
    return M0 + C * math.cos(2 * math.pi * x4) + S * math.sin(2 * math.pi * x4)


def supercell_pcr():
    out = HEAD.format(title="Fe moments in the 1 x 1 x 8 supercell (P1, k = 0), simulated", lam=LAMBDA, ncy=0,
                      t0=TH[0], st=TH[1], t1=TH[2], npar=0, back=BACK, bcode="0.00")
    out += """Fe8 supercell magnetic
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   {n}   0   0 0.0 0.0 1.0   1   0   1   0   0         0.000      1   5   0
!
P 1                      <--Space group symbol
!Nsym Cen Laue MagMat
   1   1   1   1
!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3
   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000
   1   0   0   0   1   0   0   0   1   0.000000
!Atom   Typ  Mag Vek    X      Y      Z      Biso    Occ      Rx      Ry      Rz
""".format(n=N)
    for n in range(N):
        m = moment(n)
        out += "Fe%-4d MFE3   1   0  %.5f %.5f %.6f  0.0000 1.0000  %8.5f %8.5f %8.5f\n" % (
            n + 1, FE[0], FE[1], (FE[2] + n) / N, m[0], m[1], m[2])
        out += "                      0.00   0.00   0.00    0.00   0.00     0.00     0.00     0.00\n"
        out += "!      Ix      Iy      Iz    beta11  beta22  beta33   MagPh\n"
        out += "   0.0000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000\n"
        out += "     0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
    out += PROFILE.format(scale=SCALE_SUPER, a=CELL[0], b=CELL[1], c=N * CELL[2])
    out += """! Propagation vectors:
   0.0000000   0.0000000   0.0000000          Propagation Vector  1
    0.000000    0.000000    0.000000
"""
    return out


def superspace_pcr(mcy, msx, refine, scale):
    npar = 3 if refine else 0
    out = HEAD.format(title="Fe with a modulated moment, q = (0 0 1/8), neutrons %.1f A, simulated from its "
                      "approximant supercell" % LAMBDA, lam=LAMBDA, ncy=20 if refine else 0, t0=TH[0], st=TH[1],
                      t1=TH[2], npar=npar, back=BACK, bcode="  11.00" if refine else "0.00")
    cy, sx = ("21.00", "31.00") if refine else ("0.00", "0.00")
    out += """Fe modulated moment MAG_ONLY
!
!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More
   1   0   0 0.0 0.0 1.0   7   0   0   0   0         0.000      1   5   0
!
SSG  P1(00g)0
DIMD 1
N_QC 1
KVEC   0.0000   0.0000   0.1250    1   0.60
Q_COEFF
  1
GENR x1,x2,x3,x4,+1
!Atom   Typ  Max_Qcoeff         X          Y           Z         Biso         Occ   N_type Spc
Fe     MFE3    1   {x:.5f}   {y:.5f}   {z:.5f}   0.00000   1.00000    1    0
                   0.00      0.00      0.00      0.00      0.00
MagM0-Moment:  {m0x:.5f}  {m0y:.5f}  {m0z:.5f}
  0.00  0.00  0.00
Mcos-Msin-1  {cx:.5f} {cy:.5f} {cz:.5f} {sx:.5f} {sy:.5f} {sz:.5f}
  0.00 {cyc} 0.00 {sxc} 0.00 0.00
""".format(x=FE[0], y=FE[1], z=FE[2], m0x=M0[0], m0y=M0[1], m0z=M0[2], cx=C[0], cy=mcy, cz=C[2], sx=msx, sy=S[1],
           sz=S[2], cyc=cy, sxc=sx)
    out += PROFILE.format(scale=scale, a=CELL[0], b=CELL[1], c=CELL[2])
    out += """! Propagation vectors:
   0.0000000   0.0000000   0.1250000    1   0.60     Propagation Vector  1
    0.000000    0.000000    0.000000    0   0.00
"""
    return out


def flat_dat(title):
    n = int(round((TH[2] - TH[0]) / TH[1])) + 1
    out = "! %s\n%10.4f%10.4f%10.4f   first, step, last 2theta\n" % (title, *TH)
    for i in range(0, n, 10):
        out += "".join("%8d" % int(BACK) for _ in range(min(10, n - i))) + "\n"
    return out


def calculated(ks2k, job, pcr):
    """The calculated profile of `pcr` over the flat pattern, from ks2k's profile file."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, job + ".pcr"), "w") as fh:
            fh.write(pcr)
        with open(os.path.join(d, job + ".dat"), "w") as fh:
            fh.write(flat_dat("flat"))
        r = subprocess.run([ks2k, job], cwd=d, capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("ks2k failed on %s:\n%s\n%s" % (job, r.stdout[-3000:], r.stderr[-3000:]))
        ycal = []
        with open(os.path.join(d, job + ".prf")) as fh:
            lines = fh.readlines()
        started = False
        for line in lines:
            f = line.split()
            if not started:
                started = len(f) >= 4 and f[0].startswith("2Theta") or (len(f) > 0 and f[0] == "2Theta")
                continue
            if len(f) < 3:
                break
            try:
                float(f[0])
                ycal.append(float(f[2]))
            except ValueError:
                break
            if len(ycal) >= int(round((TH[2] - TH[0]) / TH[1])) + 1:
                break
        return np.array(ycal)


def main():
    ks2k = os.path.abspath(sys.argv[1])
    sup = calculated(ks2k, "fe8s", supercell_pcr())
    ss = calculated(ks2k, "fe8", superspace_pcr(C[1], S[0], False, SCALE_SS))
    if len(sup) == 0 or len(sup) != len(ss):
        sys.exit("profiles not read: %d %d points" % (len(sup), len(ss)))
    ps, pq = sup - BACK, ss - BACK
    big = ps > 0.05 * ps.max()
    print("points %d, peak max %.1f, ratio superspace/supercell %.6f +- %.6f, max rel diff %.2e" %
          (len(sup), ps.max(), np.mean(pq[big] / ps[big]), np.std(pq[big] / ps[big]),
           np.max(np.abs(pq - ps)) / ps.max()))
    if np.max(np.abs(pq - ps)) > 1e-4 * ps.max():
        sys.exit("the superspace profile differs from the supercell's")
    rng = np.random.default_rng(SEED)
    counts = rng.poisson(np.maximum(sup, 0.0))
    ex = os.path.join(ROOT, "examples/modulated_moment_neutron")
    os.makedirs(ex, exist_ok=True)
    title = ("Fe modulated moment, q = (0 0 1/8), neutrons %.1f A, simulated: Poisson counts of the ks2k pattern of "
             "the 1 x 1 x 8 supercell, made by tools/superspace_sf/make_superspace_example.py" % LAMBDA)
    n = len(counts)
    dat = "! %s\n%10.4f%10.4f%10.4f   first, step, last 2theta\n" % (title, *TH)
    for i in range(0, n, 10):
        dat += "".join("%8d" % c for c in counts[i:i + 10]) + "\n"
    with open(os.path.join(ex, "fe8.dat"), "w") as fh:
        fh.write(dat)
    with open(os.path.join(ex, "fe8.pcr"), "w") as fh:
        fh.write(superspace_pcr(START["Mcy"], START["Msx"], True, SCALE_SS))
    with open(os.path.join(ROOT, "refinement/examples_check/tests/data/modulated_moment_neutron_true.pcr"), "w") as fh:
        fh.write(superspace_pcr(C[1], S[0], True, SCALE_SS))
    with open(os.path.join(ex, "true_values.json"), "w") as fh:
        json.dump({"Mcos_y": C[1], "Msin_x": S[0], "background": BACK, "start": START, "seed": SEED}, fh, indent=1)
        fh.write("\n")


if __name__ == "__main__":
    main()
