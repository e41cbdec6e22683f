#!/usr/bin/python3
"""Interatomic distances of the fixture structures of the QKD distance tests, by cctbx.

For every site of the asymmetric unit the distances to all neighbours up to dmax, sorted,
one line per pair: label, neighbour label, distance in angstrom (5 decimals). Run once;
the output is pinned in refinement/export/tests/data/qkd_distances_cctbx.txt.
"""
from cctbx import crystal, xray

STRUCTURES = [
    # name, cell, space group, dmax, sites (label, element, x, y, z)
    ("rutile", (4.5937, 4.5937, 2.9587, 90, 90, 90), "P 42/m n m", 3.0,
     [("Ti", "Ti", 0.0, 0.0, 0.0), ("O", "O", 0.3053, 0.3053, 0.0)]),
    ("pbso4", (8.4782, 5.3967, 6.9581, 90, 90, 90), "P n m a", 3.2,
     [("Pb", "Pb", 0.1879, 0.25, 0.1670), ("S", "S", 0.0654, 0.25, 0.6845),
      ("O1", "O", 0.9080, 0.25, 0.5953), ("O2", "O", 0.1935, 0.25, 0.5436),
      ("O3", "O", 0.0811, 0.0272, 0.8086)]),
]


def main():
    out = []
    for name, cell, sg, dmax, sites in STRUCTURES:
        cs = crystal.symmetry(unit_cell=cell, space_group_symbol=sg)
        scatterers = [xray.scatterer(label=l, site=(x, y, z), scattering_type=e) for l, e, x, y, z in sites]
        xs = xray.structure(crystal_symmetry=cs, scatterers=xray.flex.xray_scatterer(scatterers))
        table = xs.pair_asu_table(distance_cutoff=dmax)
        labels = xs.scatterers().extract_labels()
        pairs = []
        sym = table.extract_pair_sym_table(skip_j_seq_less_than_i_seq=False)
        unit_cell = xs.unit_cell()
        fr = xs.sites_frac()
        for i, row in enumerate(sym):
            for j, ops in row.items():
                for op in ops:
                    d = unit_cell.distance(fr[i], op * fr[j])
                    if d > 0.01:
                        pairs.append((labels[i], labels[j], d))
        pairs.sort(key=lambda p: (p[0], p[2], p[1]))
        out.append("# %s %s dmax %.2f" % (name, sg, dmax))
        for a, b, d in pairs:
            out.append("%s %s %s %.5f" % (name, a, b, d))
    print("\n".join(out))


if __name__ == "__main__":
    main()
