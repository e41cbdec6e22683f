#!/usr/bin/python3
"""Writes the reference structure factors of the crystal structure-factor tests.

Usage: /usr/bin/python3 make_fixture.py OUTPUT_FILE

For a table of small structures (centric and acentric groups, atoms on special
positions, anisotropic displacement parameters, partial occupancy, anomalous
scattering, X-ray and neutron scattering) Debian's python3-cctbx computes F(h)
and F(-h) by direct summation over the full group:
xray.structure(...).structure_factors(algorithm="direct").

The form factors are the four-Gaussian coefficients of cctbx's "it1992" table
(International Tables Volume C, Table 6.1.1.4) and the neutron lengths are
constant "form factors"; both are written into the file, so the test computes
with exactly the same values. f' and f'' are given per species.

Conventions carried over to the file:
- betas: exp(-sum beta_ij h_i h_j), beta = 2 pi^2 U* (adptbx.u_star_as_beta);
- Occ: the occupancy times site multiplicity / order of the group, the
  occupancy a Rietveld control file holds, so that summing the operators of
  the group over all equivalent positions gives the same F;
- s2 = (sin(theta)/lambda)^2 = d*^2 / 4.

Writes OUTPUT_FILE (refinement/structure_factors/tests/data/structure_factors_cctbx.txt).
"""

import random
import sys

from cctbx import adptbx, crystal, miller, sgtbx, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

NEUTRON_LENGTHS = {"Na": 0.363, "Cl": 0.9577, "O": 0.5803, "Mn": -0.373, "Fe": 0.945}


def structures():
    """(name, HM symbol as the suite writes it, cctbx symbol, cell, radiation, species, atoms)."""
    # atoms: label, species, site, Biso or None, betas or None, occupancy, fp, fdp
    yield ("p21c_xray", "P 21/c", "P 1 21/c 1", (5.1, 7.3, 8.2, 90, 104.5, 90), "xray", [
        ("Fe1", "Fe", (0.1234, 0.3121, 0.2210), 0.45, None, 1.0, -1.134, 3.197),
        ("O1", "O", (0.3372, 0.0473, 0.4410), None, (0.0061, 0.0042, 0.0039, 0.0007, 0.0012, -0.0009), 1.0, 0.047, 0.032),
        ("O2", "O", (0.7011, 0.1834, 0.0522), 0.80, None, 0.6, 0.047, 0.032),
        ("Ni1", "Ni", (0.0, 0.0, 0.0), 0.35, None, 1.0, -2.956, 0.509),
    ])
    yield ("p212121_xray", "P 21 21 21", "P 21 21 21", (6.1, 7.7, 9.3, 90, 90, 90), "xray", [
        ("Fe1", "Fe", (0.1111, 0.2323, 0.3535), 0.50, None, 1.0, -1.134, 3.197),
        ("Mn1", "Mn", (0.4141, 0.0707, 0.1919), None, (0.0081, 0.0064, 0.0052, -0.0011, 0.0006, 0.0013), 0.75, -0.568, 2.808),
        ("O1", "O", (0.2727, 0.4848, 0.6262), 0.90, None, 1.0, 0.047, 0.032),
        ("O2", "O", (0.8181, 0.6767, 0.9393), 1.10, None, 0.5, 0.047, 0.032),
    ])
    yield ("fm3m_neutron", "F m -3 m", "F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90), "neutron", [
        ("Na1", "Na", (0.0, 0.0, 0.0), 1.20, None, 1.0, 0.0, 0.0),
        ("Cl1", "Cl", (0.5, 0.5, 0.5), 0.95, None, 1.0, 0.0, 0.0),
        ("O1", "O", (0.2, 0.2, 0.2), None, (0.012, 0.012, 0.012, 0.003, 0.003, 0.003), 0.3, 0.0, 0.0),
    ])
    yield ("p63mmc_xray", "P 63/m m c", "P 63/m m c", (3.2, 3.2, 5.2, 90, 90, 120), "xray", [
        ("Mn1", "Mn", (1.0 / 3, 2.0 / 3, 0.25), 0.60, None, 1.0, -0.568, 2.808),
        ("O1", "O", (0.0, 0.0, 0.0), None, (0.010, 0.010, 0.007, 0.005, 0.0, 0.0), 0.9, 0.047, 0.032),
    ])
    # The inversion centre away from the origin (origin choice 1): the reduced list keeps the
    # operators times the inversion.
    yield ("p4n1_xray", "Hall: P 4ab -1ab", "Hall: P 4ab -1ab", (6.3, 6.3, 4.1, 90, 90, 90), "xray", [
        ("Fe1", "Fe", (0.1357, 0.3579, 0.2468), 0.55, None, 1.0, -1.134, 3.197),
        ("O1", "O", (0.25, 0.75, 0.1234), None, (0.008, 0.008, 0.011, 0.0, 0.0, 0.0), 1.0, 0.047, 0.032),
        ("Ni1", "Ni", (0.0, 0.0, 0.0), 0.45, None, 0.7, -2.956, 0.509),
    ])
    yield ("p21c_neutron", "P 21/c", "P 1 21/c 1", (5.1, 7.3, 8.2, 90, 104.5, 90), "neutron", [
        ("Mn1", "Mn", (0.2468, 0.1357, 0.3690), 0.40, None, 1.0, 0.0, 0.0),
        ("O1", "O", (0.6543, 0.4321, 0.0987), None, (0.0061, 0.0042, 0.0039, 0.0007, 0.0012, -0.0009), 0.8, 0.0, 0.0),
    ])


def scatterers_of(atoms):
    """The cctbx scatterers of atom rows, and the f' and f'' of each species."""
    scatterers = flex.xray_scatterer()
    species = {}
    for label, sp, site, biso, beta, occ, fp, fdp in atoms:
        if biso is not None:
            s = xray.scatterer(label=label, site=site, u=biso / (8 * 3.141592653589793 ** 2), occupancy=occ,
                               scattering_type=sp, fp=fp, fdp=fdp)
        else:
            s = xray.scatterer(label=label, site=site, u=adptbx.beta_as_u_star(beta), occupancy=occ,
                               scattering_type=sp, fp=fp, fdp=fdp)
        scatterers.append(s)
        species[sp] = (fp, fdp)
    return scatterers, species


def structure_lines(name, hm, cctbx_symbol, cell, radiation, atoms, stored=()):
    """The lines of one structure. With `stored` atoms, the reflections hold F of all atoms
    and each is followed by a line "stored h k l re im": F(h) of the stored atoms alone,
    which are not listed as atoms (a contribution the refinement reads back as A and B)."""
    lines = []
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=cctbx_symbol)
    sg = cs.space_group()
    uc = cs.unit_cell()
    scatterers, species = scatterers_of(atoms)
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    custom = {}
    for sp in species:
        if radiation == "xray":
            custom[sp] = xray_scattering.it1992(sp).fetch()
        else:
            custom[sp] = xray_scattering.gaussian(NEUTRON_LENGTHS[sp])
    xs.scattering_type_registry(custom_dict=custom)
    ms = miller.build_set(crystal_symmetry=cs, anomalous_flag=True, d_min=0.9)
    indices = list(ms.indices())
    random.shuffle(indices)
    chosen = []
    for h in indices:
        mh = (-h[0], -h[1], -h[2])
        if h not in chosen and mh not in chosen:
            chosen.append(h)
        if len(chosen) == 40:
            break
    both = flex.miller_index(chosen + [(-h[0], -h[1], -h[2]) for h in chosen])
    f = miller.set(cs, both, anomalous_flag=True).structure_factors_from_scatterers(
        xray_structure=xs, algorithm="direct").f_calc().data()
    f_stored = None
    if stored:
        stored_scatterers, stored_species = scatterers_of(stored)
        xs_stored = xray.structure(crystal_symmetry=cs, scatterers=stored_scatterers)
        xs_stored.scattering_type_registry(
            custom_dict={sp: xray_scattering.it1992(sp).fetch() for sp in stored_species})
        f_stored = miller.set(cs, both, anomalous_flag=True).structure_factors_from_scatterers(
            xray_structure=xs_stored, algorithm="direct").f_calc().data()
    lines.append("structure %s" % name)
    lines.append("group %s" % hm)
    lines.append("radiation %s" % radiation)
    for sp, (fp, fdp) in species.items():
        g = custom[sp]
        a = list(g.array_of_a()) + [0.0] * (4 - len(g.array_of_a()))
        b = list(g.array_of_b()) + [0.0] * (4 - len(g.array_of_b()))
        if radiation == "neutron":
            # a neutron slot holds its length in f', its coefficients are zero
            coeffs = [0.0] * 9
            fp, fdp = g.c(), 0.0
        else:
            coeffs = [a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3], g.c()]
        lines.append("species %-2s " % sp + " ".join("%.7g" % v for v in coeffs) + " %.7g %.7g" % (fp, fdp))
    sites = xs.site_symmetry_table()
    for i, (label, sp, site, b_given, beta, occ, fp, fdp) in enumerate(atoms):
        mult = sites.get(i).multiplicity()
        occ_rietveld = occ * mult / sg.order_z()
        biso = b_given if b_given is not None else 0.0
        bet = beta if beta is not None else (0.0,) * 6
        lines.append("atom %-4s %-2s " % (label, sp) + " ".join("%.10g" % v for v in site) +
                     " %.7g %.10g " % (biso, occ_rietveld) + " ".join("%.7g" % v for v in bet))
    n = len(chosen)
    for j, h in enumerate(chosen):
        fh, fm = f[j], f[n + j]
        if f_stored is not None:
            fh, fm = fh + f_stored[j], fm + f_stored[n + j]
        s2 = uc.d_star_sq(h) / 4.0
        lines.append("refl %d %d %d %.10g %.9g %.9g %.9g %.9g" %
                     (h[0], h[1], h[2], s2, fh.real, fh.imag, fm.real, fm.imag))
        if f_stored is not None:
            lines.append("stored %d %d %d %.9g %.9g" % (h[0], h[1], h[2], f_stored[j].real, f_stored[j].imag))
    lines.append("end")
    return lines


def write_fixture(out_path, seed, header, table):
    """Writes the header lines and the lines of every structure of `table`."""
    random.seed(seed)
    lines = list(header)
    for structure in table:
        lines += structure_lines(*structure)
    with open(out_path, "w") as out:
        out.write("\n".join(lines) + "\n")


def main(out_path):
    write_fixture(out_path, 20190523, ["# Reference structure factors from python3-cctbx direct summation;",
                                       "# written by tools/structure_factors/make_fixture.py. Do not edit."],
                  structures())


if __name__ == "__main__":
    main(sys.argv[1])
