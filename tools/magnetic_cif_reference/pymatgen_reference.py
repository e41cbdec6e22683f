#!/usr/bin/python3
"""What pymatgen reads from the commensurate magnetic CIF files of Debian's pymatgen-test-files,
as a pinned table for the tests of the magnetic CIF reader; and one magnetic CIF file written by
pymatgen itself (a P1 file, as pymatgen writes every structure with moments).

Per file:
  file NAME
  cell a b c alpha beta gamma               (CifParser.get_lattice)
  group BNS-number point-group              (the items as pymatgen's data block holds them)
  kvec N, then N lines kx ky kz             (the values of _magnetic_propagation_vector_kxkykz)
  ops N, then N lines r11 r12 ... r33 t1 t2 t3 s
                                            (CifParser.get_magsymops: rotation row by row, the
                                            translation reduced to [0,1), the time reversal)
  atoms N, then N lines label type x y z occupancy multiplicity mx my mz
                                            (the atom-site and moment loops of the data block;
                                            the multiplicity is the number of distinct images of
                                            the position under those operators, modulo whole
                                            cells, by pymatgen's in_coord_list_pbc)
  end

Usage: /usr/bin/python3 tools/magnetic_cif_reference/pymatgen_reference.py SOURCE OUT
       (SOURCE /usr/share/doc/pymatgen-test-files/examples/test_files,
        OUT library/magnetic/tests/data/pymatgen)
writes OUT/reference.txt and OUT/GdB4_written_by_pymatgen.mcif.
"""
import pathlib
import sys
import warnings
from fractions import Fraction

import numpy as np
import pymatgen.core
from pymatgen.io.cif import CifParser, CifWriter, str2float
from pymatgen.util.coord import in_coord_list_pbc

FILES = (
    "magnetic.example.NiO.mcif",
    "LaMnO3_magnetic.mcif",
    "magnetic.ncl.example.GdB4.mcif",
    "Mn3Ge_IR2.mcif",
    "magnetic.disordered.example.CuMnO2.mcif",
)


def first(data, *keys):
    for k in keys:
        if k in data.data:
            return data.data[k]
    return None


def as_list(v):
    return v if isinstance(v, list) else [v]


def plain(v):
    return "".join(str(v).split()) if v is not None else "-"


def vector(text):
    text = text.strip().strip("'\"").strip("[]()")
    parts = text.split(",") if "," in text else text.split()
    return [float(Fraction(p.strip())) for p in parts]


def describe(path, out):
    parser = CifParser(str(path))
    data = list(parser._cif.data.values())[0]
    lattice = parser.get_lattice(data)
    ops = parser.get_magsymops(data)
    out.append(f"file {path.name}")
    out.append("cell " + " ".join(f"{v:.6f}" for v in (*lattice.abc, *lattice.angles)))
    out.append(f"group {plain(first(data, '_space_group_magn.number_BNS', '_space_group.magn_number_BNS'))} "
               + plain(first(data, '_space_group_magn.point_group', '_space_group.magn_point_group',
                             '_space_group_magn.point_group_name')))
    k = first(data, "_magnetic_propagation_vector_kxkykz")
    kvecs = [vector(t) for t in as_list(k)] if k is not None else []
    out.append(f"kvec {len(kvecs)}")
    out.extend(" ".join(f"{c:.6f}" for c in kv) for kv in kvecs)
    out.append(f"ops {len(ops)}")
    for op in ops:
        r = [int(round(v)) for v in op.rotation_matrix.flatten()]
        t = [v - np.floor(v + 1e-9) for v in op.translation_vector]
        out.append(" ".join(str(v) for v in r) + " " + " ".join(f"{v:.6f}" for v in t) + f" {op.time_reversal:d}")
    labels = as_list(data.data["_atom_site_label"])
    types = as_list(data.data.get("_atom_site_type_symbol", labels))
    xyz = [as_list(data.data[f"_atom_site_fract_{c}"]) for c in "xyz"]
    occupancy = as_list(data.data.get("_atom_site_occupancy", ["1"] * len(labels)))
    moment_labels = as_list(first(data, "_atom_site_moment_label", "_atom_site_moment.label") or [])
    moments = {}
    for c in "xyz":
        column = as_list(first(data, f"_atom_site_moment_crystalaxis_{c}", f"_atom_site_moment.crystalaxis_{c}") or [])
        for label, value in zip(moment_labels, column):
            moments.setdefault(label, []).append(str2float(value))
    out.append(f"atoms {len(labels)}")
    for i, label in enumerate(labels):
        position = np.array([str2float(xyz[c][i]) for c in range(3)])
        images = []
        for op in ops:
            p = np.mod(op.operate(position), 1.0)
            if not images or not in_coord_list_pbc(images, p, atol=1e-4):
                images.append(p)
        m = moments.get(label, [0.0, 0.0, 0.0])
        out.append(f"{label} {types[i]} " + " ".join(f"{v:.6f}" for v in position)
                   + f" {str2float(occupancy[i]):.6f} {len(images)} " + " ".join(f"{v:.6f}" for v in m))
    out.append("end")


def main():
    source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    warnings.filterwarnings("ignore")
    out = [f"# pymatgen {pymatgen.core.__version__}: the commensurate magnetic CIF files of pymatgen-test-files"
           " (pymatgen_reference.py)"]
    for name in FILES:
        describe(source / name, out)
    (target / "reference.txt").write_text("\n".join(out) + "\n")
    gdb4 = CifParser(str(source / "magnetic.ncl.example.GdB4.mcif")).get_structures(primitive=False)[0]
    (target / "GdB4_written_by_pymatgen.mcif").write_text(str(CifWriter(gdb4, write_magmoms=True)))


if __name__ == "__main__":
    main()
