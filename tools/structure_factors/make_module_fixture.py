#!/usr/bin/python3
"""Writes the reference structure factors of the library's structure-factor module.

Usage: /usr/bin/python3 make_module_fixture.py OUTPUT_FILE

For a table of small structures (a centred cubic group, centrosymmetric groups with the
inversion at and off the origin, an acentric group with anomalous scatterers,
anisotropic atoms) and 40 reflections each:
- X-rays (f0 from cctbx's "it1992" four-Gaussian coefficients, the library's own table,
  with f' and f'' of Sasaki's tables at Cu K-alpha1, three decimals, as the library
  tabulates them) and neutrons (bound coherent lengths of the 1992 Neutron News table,
  in 10^-12 cm, six decimals): F(h) by cctbx's direct summation over the full group;
- electrons: the Mott-Bethe formula 0.023934 (Z - f0(s)) / s^2 summed in numpy over
  the per-atom geometric parts that cctbx's direct summation gives for a unit
  scatterer; gemmi's Mott-Bethe path (calculate_sf_from_model, calculate_mb_z and
  mott_bethe_factor, with gemmi's own IT92 coefficients and its Bohr radius) as a
  second opinion.

Conventions of the file:
- occupancy: the occupancy times the site multiplicity / order of the group, so that
  summing the operators of the group over the equivalent positions gives the same F;
- betas: exp(-sum beta_ij h_i h_j), beta = 2 pi^2 U*;
- s = sin(theta)/lambda.

Writes OUTPUT_FILE (library/structure_factors/tests/data/structure_factors_reference.txt).
"""

import math
import random
import sys

import gemmi
import numpy as np
from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import neutron, sasaki, xray_scattering

MOTT_BETHE = 0.023934  # the module's single-precision constant, angstrom
CU_KALPHA1 = 1.54059


def structures():
    """(name, group line of the file, cctbx symbol, cell, atoms).

    atoms: label, element, site, Biso or None, betas or None, occupancy."""
    yield ("fm3m", "hm F m -3 m", "F m -3 m", (5.64, 5.64, 5.64, 90, 90, 90), [
        ("Na1", "Na", (0.0, 0.0, 0.0), 1.20, None, 1.0),
        ("Cl1", "Cl", (0.5, 0.5, 0.5), 0.95, None, 1.0),
        ("O1", "O", (0.2, 0.2, 0.2), None, (0.012, 0.012, 0.012, 0.003, 0.003, 0.003), 0.3),
    ])
    yield ("p21c", "hm P 21/c", "P 1 21/c 1", (5.1, 7.3, 8.2, 90, 104.5, 90), [
        ("Zn1", "Zn", (0.1234, 0.3121, 0.2210), 0.45, None, 1.0),
        ("O1", "O", (0.3372, 0.0473, 0.4410), None, (0.0061, 0.0042, 0.0039, 0.0007, 0.0012, -0.0009), 1.0),
        ("O2", "O", (0.7011, 0.1834, 0.0522), 0.80, None, 0.6),
        ("Ni1", "Ni", (0.0, 0.0, 0.0), 0.35, None, 1.0),
    ])
    # The inversion centre away from the origin (P 4/n, origin choice 1).
    yield ("p4n", "hall P 4ab -1ab", "Hall: P 4ab -1ab", (6.3, 6.3, 4.1, 90, 90, 90), [
        ("Co1", "Co", (0.1357, 0.3579, 0.2468), 0.55, None, 1.0),
        ("O1", "O", (0.3112, 0.8127, 0.1234), None, (0.008, 0.007, 0.011, 0.001, -0.002, 0.0015), 1.0),
        ("Ni1", "Ni", (0.0, 0.0, 0.0), 0.45, None, 0.7),
    ])
    yield ("p212121", "hm P 21 21 21", "P 21 21 21", (6.1, 7.7, 9.3, 90, 90, 90), [
        ("Se1", "Se", (0.1111, 0.2323, 0.3535), 0.50, None, 1.0),
        ("Mn1", "Mn", (0.4141, 0.0707, 0.1919), None, (0.0081, 0.0064, 0.0052, -0.0011, 0.0006, 0.0013), 0.75),
        ("O1", "O", (0.2727, 0.4848, 0.6262), 0.90, None, 1.0),
        ("O2", "O", (0.8181, 0.6767, 0.9393), 1.10, None, 0.5),
    ])

def r3(x):
    v = round(x, 3)
    return 0.0 if v == 0 else v


def species_data(element):
    """Coefficients, Z, f', f'' and the neutron length of an element as the library tabulates them."""
    g = xray_scattering.it1992(element, True).fetch()
    a = list(g.array_of_a())
    b = list(g.array_of_b())
    t = sasaki.table(element, True).at_angstrom(CU_KALPHA1)
    length = round(neutron.neutron_news_1992_table(element, True).bound_coh_scatt_length().real / 10.0, 6)
    z = gemmi.Element(element).atomic_number
    return g, a, b, g.c(), z, r3(t.fp()), r3(t.fdp()), length


def xray_structure(cs, atoms, kind, data, only=None):
    """cctbx structure of the atoms (or of atom `only` alone) for kind "xray", "neutron" or "unit"."""
    scatterers = flex.xray_scatterer()
    for i, (label, el, site, biso, beta, occ) in enumerate(atoms):
        if only is not None and i != only:
            continue
        fp, fdp = (data[el][5], data[el][6]) if kind == "xray" else (0.0, 0.0)
        u = biso / (8 * math.pi ** 2) if biso is not None else adptbx.beta_as_u_star(beta)
        scatterers.append(xray.scatterer(label=label, site=site, u=u, occupancy=occ, scattering_type=el,
                                         fp=fp, fdp=fdp))
    xs = xray.structure(crystal_symmetry=cs, scatterers=scatterers)
    custom = {}
    for el in set(a[1] for a in atoms):
        if kind == "xray":
            custom[el] = data[el][0]
        elif kind == "neutron":
            custom[el] = xray_scattering.gaussian(data[el][7])
        else:
            custom[el] = xray_scattering.gaussian(1.0)
    xs.scattering_type_registry(custom_dict=custom)
    return xs


def f_direct(xs, ms):
    return np.array(list(ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc().data()))


def gemmi_electrons(cell, cs, atoms, indices, occupancies):
    """F of electrons by gemmi's Mott-Bethe path."""
    st = gemmi.Structure()
    st.cell = gemmi.UnitCell(*cell)
    st.spacegroup_hm = cs.space_group().type().lookup_symbol()
    model = gemmi.Model("1")
    chain = gemmi.Chain("A")
    res = gemmi.Residue()
    res.name = "X"
    uc = cs.unit_cell()
    for (label, el, site, biso, beta, occ), weight in zip(atoms, occupancies):
        at = gemmi.Atom()
        at.name = label
        at.element = gemmi.Element(el)
        at.pos = gemmi.Position(*uc.orthogonalize(site))
        at.occ = weight
        if biso is not None:
            at.b_iso = biso
        else:
            u = adptbx.u_star_as_u_cart(uc, adptbx.beta_as_u_star(beta))
            at.aniso = gemmi.SMat33f(u[0], u[1], u[2], u[3], u[4], u[5])
            at.b_iso = 0.0
        res.add_atom(at)
    chain.add_residue(res)
    model.add_chain(chain)
    st.add_model(model)
    st.setup_cell_images()
    calc = gemmi.StructureFactorCalculatorX(st.cell)
    out = []
    for h in indices:
        fx = calc.calculate_sf_from_model(st[0], h)
        fz = calc.calculate_mb_z(st[0], h, False)
        out.append(calc.mott_bethe_factor() * (fx + fz))
    return out


def structure_lines(name, group, cctbx_symbol, cell, atoms):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=cctbx_symbol)
    sg, uc = cs.space_group(), cs.unit_cell()
    data = {el: species_data(el) for el in dict.fromkeys(a[1] for a in atoms)}
    indices = list(miller.build_set(crystal_symmetry=cs, anomalous_flag=True, d_min=0.85).indices())
    random.shuffle(indices)
    chosen = flex.miller_index(indices[:40])
    ms = miller.set(cs, chosen, anomalous_flag=True)
    fx = f_direct(xray_structure(cs, atoms, "xray", data), ms)
    fn = f_direct(xray_structure(cs, atoms, "neutron", data), ms)
    s = np.array([math.sqrt(uc.d_star_sq(h) / 4.0) for h in chosen])
    fe = np.zeros(len(chosen), dtype=complex)
    for j, (label, el, site, biso, beta, occ) in enumerate(atoms):
        g, a, b, c, z = data[el][:5]
        f0 = np.array([g.at_stol(v) for v in s])
        fe += MOTT_BETHE * (z - f0) / s ** 2 * f_direct(xray_structure(cs, atoms, "unit", data, only=j), ms)
    sites = xray_structure(cs, atoms, "unit", data).site_symmetry_table()
    weights = [occ * sites.get(i).multiplicity() / sg.order_z() for i, (_, _, _, _, _, occ) in enumerate(atoms)]
    fg = gemmi_electrons(cell, cs, atoms, list(chosen), weights)
    lines = ["structure %s" % name, "group %s" % group, "cell " + " ".join("%.6g" % v for v in cell),
             "lambda %.5f" % 1.5406]
    for el, (g, a, b, c, z, fp, fdp, length) in data.items():
        a4 = a + [0.0] * (4 - len(a))
        b4 = b + [0.0] * (4 - len(b))
        lines.append("species %-2s %d " % (el, z) + " ".join("%.7g" % v for v in a4 + b4 + [c]) +
                     " %.7g %.7g %.7g" % (fp, fdp, length))
    for (label, el, site, biso, beta, occ), w in zip(atoms, weights):
        bet = beta if beta is not None else (0.0,) * 6
        lines.append("atom %-4s %-2s %s " % (label, el, "aniso" if beta is not None else "isotr") +
                     " ".join("%.10g" % v for v in site) + " %.7g %.10g " % (biso or 0.0, w) +
                     " ".join("%.7g" % v for v in bet))
    for i, h in enumerate(chosen):
        lines.append("refl %d %d %d %.10g " % (h[0], h[1], h[2], s[i]) +
                     " ".join("%.9g %.9g" % (f.real, f.imag) for f in (fx[i], fn[i], fe[i], fg[i])))
    lines.append("end")
    return lines


def main(out_path):
    random.seed(20261228)
    lines = ["# Reference structure factors (X-rays, neutrons: python3-cctbx direct summation;",
             "# electrons: Mott-Bethe in numpy over cctbx, and gemmi's Mott-Bethe path);",
             "# written by tools/structure_factors/make_module_fixture.py. Do not edit.",
             "# refl h k l s  Fx(re im)  Fn(re im)  Fe(re im)  Fe_gemmi(re im)"]
    for structure in structures():
        lines += structure_lines(*structure)
    with open(out_path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
