#!/usr/bin/python3
"""Independent reference values of the PDF program sorbanel, pinned in its test fixtures.

G(r) of the bundled examples (examples/sorbanel) is transcribed here with numpy from the
textbook formula: for every atom i of the unit cell and every atom j of the crystal
(ASE neighbour lists over the periodic cell), a Gaussian of unit area at the distance
d_ij, weighted by b_i b_j / <b>^2 and widened by the mean-square displacement
(B_i + B_j) / (8 pi^2) and the correlation factor 1 + d^2 Qbroad^2 - delta1/d - delta2/d^2;
G(r) = sum / (N r) - 4 pi rho0 r, damped by exp(-(r Qdamp)^2 / 2), multiplied by the
concentration and the scale, and low-pass filtered at Qmax. The neighbour lists also give
the distance shells and their pair counts, which the pairs file must list.

Also the sine transform of tabulated data to G(r), with and without the modification
function, whose values the tests pin.

The refinement example (examples/sorbanel/nickel_fit.qkd) fits nickel_fit.dat: G(r) of nickel
made here with a known scale, Qdamp, delta2 and cell, plus Gaussian noise of a fixed seed; the
true values are written in its header.

Run:  /usr/bin/python3 tools/sorbanel/pdf_oracle.py   (writes examples/sorbanel/*_reference.dat
and nickel_fit.dat and prints the sine-transform values)
"""
import os

import numpy as np
from ase.neighborlist import neighbor_list
from ase.spacegroup import crystal

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "examples", "sorbanel")
FWHM_OF_SIGMA = 2.35482


def g_of_r(atoms, b_iso, scatt, r, qdamp=0.0, qbroad=0.0, delta1=0.0, delta2=0.0, fraction=1.0, scale=1.0,
           qmax=0.0):
    """G(r) of a periodic structure on the grid r (numpy arrays throughout)."""
    n = len(atoms)
    rho0 = n / atoms.get_volume()
    i, j, d = neighbor_list("ijd", atoms, r[-1] + 1.0)
    mean_b = np.mean(scatt)
    w = scatt[i] * scatt[j] / mean_b ** 2
    sigma2 = (b_iso[i] + b_iso[j]) / (8.0 * np.pi ** 2)
    corr = 1.0 + d ** 2 * qbroad ** 2 - delta1 / d - delta2 / d ** 2
    keep = corr > 0.0
    fwhm = np.sqrt(sigma2[keep] * corr[keep]) * FWHM_OF_SIGMA
    s = fwhm / FWHM_OF_SIGMA
    peaks = w[keep][:, None] * np.exp(-0.5 * ((r[None, :] - d[keep][:, None]) / s[:, None]) ** 2) / (
        s[:, None] * np.sqrt(2.0 * np.pi))
    g = peaks.sum(axis=0) / (n * r) - 4.0 * np.pi * rho0 * r
    g *= np.exp(-0.5 * (r * qdamp) ** 2) * fraction * scale
    if qmax > 3.0:
        npts = len(r)
        m = 2 * npts - 1
        c = np.fft.fft(np.concatenate([g, np.zeros(m - npts)]))
        dr = r[1] - r[0]
        nq = int(np.floor(qmax * dr * m / (2.0 * np.pi) + 0.5))
        c[max(nq - 1, 0):m - nq + 2] = 0.0  # keeps the frequencies 0..nq-2 and their negatives
        g = np.real(np.fft.ifft(c))[:npts]
    return g


def shells(atoms, rmax, tol=1.0e-3):
    """Distance shells up to rmax and the number of ordered pairs (i in the cell) in each."""
    _, _, d = neighbor_list("ijd", atoms, rmax)
    d = np.sort(d)
    out = []
    for x in d:
        if out and abs(x - out[-1][0]) < tol:
            out[-1][1] += 1
        else:
            out.append([x, 1])
    return out


def write(name, r, g, extra):
    with open(os.path.join(OUT, name), "w") as f:
        f.write("# Reference G(r) of tools/sorbanel/pdf_oracle.py (numpy and ASE neighbour lists)\n")
        for line in extra:
            f.write("# " + line + "\n")
        for x, y in zip(r, g):
            f.write("%10.4f %14.7f\n" % (x, y))


def main():
    ni = crystal("Ni", [(0, 0, 0)], spacegroup=225, cellpar=[3.524, 3.524, 3.524, 90, 90, 90])
    r = np.round(1.0 + 0.01 * np.arange(1101), 6)
    g = g_of_r(ni, np.full(len(ni), 0.45), np.full(len(ni), 28.0), r, qdamp=0.03)
    sh = ["shell %.4f %d" % (x, c) for x, c in shells(ni, 12.0)]
    write("nickel_reference.dat", r, g, sh)

    nacl = crystal(["Na", "Cl"], [(0, 0, 0), (0.5, 0.5, 0.5)], spacegroup=225,
                   cellpar=[5.64, 5.64, 5.64, 90, 90, 90])
    b = np.array([1.10 if s == "Na" else 0.90 for s in nacl.get_chemical_symbols()])
    z = np.array([11.0 if s == "Na" else 17.0 for s in nacl.get_chemical_symbols()])
    r = np.round(1.5 + 0.02 * np.arange(676), 6)
    g = g_of_r(nacl, b, z, r, qdamp=0.02, qbroad=0.01, delta1=0.5, fraction=0.7, scale=1.2, qmax=25.0)
    sh = ["shell %.4f %d" % (x, c) for x, c in shells(nacl, 15.0)]
    write("two_phase_reference.dat", r, g, sh)


FIT_TRUTH = {"scale": 0.85, "qdamp": 0.045, "delta2": 1.8, "a": 3.5238}
FIT_NOISE = 0.01


def refinement_data():
    """Noisy G(r) of nickel with the known values of FIT_TRUTH, columns r, G, sigma."""
    t = FIT_TRUTH
    ni = crystal("Ni", [(0, 0, 0)], spacegroup=225, cellpar=[t["a"], t["a"], t["a"], 90, 90, 90])
    r = np.round(1.5 + 0.01 * np.arange(1051), 6)
    g = g_of_r(ni, np.full(len(ni), 0.45), np.full(len(ni), 28.0), r, qdamp=t["qdamp"], delta2=t["delta2"],
               scale=t["scale"])
    rng = np.random.default_rng(20261228)
    g_obs = g + rng.normal(0.0, FIT_NOISE, len(r))
    with open(os.path.join(OUT, "nickel_fit.dat"), "w") as f:
        f.write("# Noisy G(r) of nickel from tools/sorbanel/pdf_oracle.py: scale %.4f, Qdamp %.4f, delta2 %.4f,"
                " a %.4f, noise sigma %.4f\n" % (t["scale"], t["qdamp"], t["delta2"], t["a"], FIT_NOISE))
        for x, y in zip(r, g_obs):
            f.write("%10.4f %14.7f %10.5f\n" % (x, y, FIT_NOISE))


def sine_transform(q, f, r, modif=None):
    """(2/pi) sum_k Q dQ f(Q) sin(Q r) M(Q, r), M the modification function of MODIF (A, C, B)."""
    dq = q[1] - q[0]
    m = np.ones((len(r), len(q)))
    if modif is not None:
        a, c, b = modif
        w = (2.0 * np.pi / q[-1]) * (1.0 - a * np.exp(-4.0 * np.log(2.0) * (r - b) ** 2 / c))
        x = q[None, :] * w[:, None]
        m = 3.0 * (np.sin(x) - x * np.cos(x)) / x ** 3
    return 2.0 / np.pi * (q[None, :] * dq * f[None, :] * np.sin(q[None, :] * r[:, None]) * m).sum(axis=1)


def print_sine_transforms():
    """The values pinned in programs/sorbanel/tests/test_model.cpp (SineTransformAgainstNumpy)."""
    q = 0.05 * np.arange(1, 601)
    f = np.exp(-0.02 * q ** 2) * np.sin(2.5 * q)
    r = np.array([1.0, 2.5, 4.0, 7.5])
    print("plain:", ", ".join("%.6f" % v for v in sine_transform(q, f, r)))
    print("modif:", ", ".join("%.6f" % v for v in sine_transform(q, f, r, (0.95, 10.0, 0.0))))


if __name__ == "__main__":
    main()
    refinement_data()
    print_sine_transforms()
