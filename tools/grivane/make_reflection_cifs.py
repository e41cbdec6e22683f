#!/usr/bin/python3
"""Reflection CIFs of the single-crystal cases of grivane's tests, as other programs write them.

    make_reflection_cifs.py            (run from the repository root)

For each case NAME of CASES, the reflections of programs/grivane/tests/data/NAME.hkl (SHELX
columns, h k l F^2 sigma) are written as a reflection CIF in these writer styles:
    NAME_cctbx.cif     cctbx's as_cif_simple (dotted names, the numbers as cctbx prints them:
                       whole values without a decimal point)
    NAME_status.cif    gemmi (Style.Simple) with a _refln.status column between F^2 and sigma
    NAME_comments.cif  gemmi in the older spelling (_refln_index_h ...), a comment after the
                       loop's names and between rows
    NAME_reordered.cif gemmi (Style.Pdbx) with the columns in another order and a status
and every file is read back with cctbx's CIF reader (iotbx.cif) and with gemmi's: both must
give the reflections of the .hkl file (to the six digits cctbx writes), so that the check of each CIF must find what the
check of NAME.hkl finds (NAME.expected, pinned by make_grivane_cases.py from cctbx's absences).
Needs Debian's python3-cctbx and python3-gemmi.
"""
import io
import os

import gemmi
import iotbx.cif
from cctbx import crystal, miller
from cctbx.array_family import flex

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "programs", "grivane", "tests", "data")
OUT = os.path.join(DATA, "refln_cif")
# The case, its cell and a group of its crystal system (the CIF's own symmetry, which the
# check does not read).
CASES = {
    "sc_p21c": ((5.1, 10.4, 6.3, 90, 112.3, 90), "P 1 21/c 1"),
    "sc_pnma": ((8.48, 5.40, 6.95, 90, 90, 90), "P n m a"),
    "sc_ibca": ((10.2, 11.3, 12.4, 90, 90, 90), "I b c a"),
}


def hkl_rows(name):
    rows = []
    for line in open(os.path.join(DATA, name + ".hkl")):
        h, k, l = int(line[0:4]), int(line[4:8]), int(line[8:12])
        rows.append((h, k, l, float(line[12:20]), float(line[20:28])))
    return rows


def cctbx_text(name, rows):
    cell, symbol = CASES[name]
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    indices = flex.miller_index([r[:3] for r in rows])
    ma = miller.array(miller.set(cs, indices, anomalous_flag=False), data=flex.double([r[3] for r in rows]),
                      sigmas=flex.double([r[4] for r in rows])).set_observation_type_xray_intensity()
    out = io.StringIO()
    ma.as_cif_simple(array_type="meas", out=out, data_name=name)
    return out.getvalue()


def gemmi_variant(text, tags, status, style, core):
    """The reflection loop of `text` rewritten by gemmi with its columns in the order of
    `tags` (a status column where "status" stands), in the style given."""
    doc = gemmi.cif.read_string(text)
    block = doc.sole_block()
    table = block.find("_refln.", ["index_h", "index_k", "index_l", "F_squared_meas", "F_squared_sigma"])
    rows = [[r[i] for i in range(5)] for r in table]
    block.find_mmcif_category("_refln.").erase()
    prefix = "_refln_" if core else "_refln."
    loop = block.init_loop(prefix, tags)
    column = {"index_h": 0, "index_k": 1, "index_l": 2, "F_squared_meas": 3, "F_squared_sigma": 4}
    for n, r in enumerate(rows):
        loop.add_row([status[n % len(status)] if t == "status" else r[column[t]] for t in tags])
    return doc.as_string(style)


def with_comments(text):
    lines = text.split("\n")
    out = []
    in_rows = False
    for k, line in enumerate(lines):
        out.append(line)
        if line.strip() == "_refln_F_squared_sigma":
            out.append("# h k l F^2 sigma, as measured")
            in_rows = True
        elif in_rows and line.strip() and k % 50 == 0:
            out.append("  # a comment between rows")
    return "\n".join(out)


def readings(path):
    """The reflections of the CIF as cctbx and gemmi read them: (h, k, l, F^2, sigma) rows."""
    arrays = iotbx.cif.reader(file_path=path).as_miller_arrays()
    (ma,) = [a for a in arrays if a.sigmas() is not None]
    by_cctbx = sorted((tuple(h) + (round(d, 4), round(s, 4))) for h, d, s in zip(ma.indices(), ma.data(), ma.sigmas()))
    block = gemmi.cif.read(path).sole_block()
    prefix = "_refln." if block.find_value("_refln.index_h") is not None or block.find_loop("_refln.index_h") else "_refln_"
    table = block.find(prefix, ["index_h", "index_k", "index_l", "F_squared_meas", "F_squared_sigma"])
    by_gemmi = sorted((int(r[0]), int(r[1]), int(r[2]), round(gemmi.cif.as_number(r[3]), 4),
                       round(gemmi.cif.as_number(r[4]), 4)) for r in table)
    return by_cctbx, by_gemmi


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in CASES:
        rows = hkl_rows(name)
        base = cctbx_text(name, rows)
        files = {
            "cctbx": base,
            "status": gemmi_variant(base, ["index_h", "index_k", "index_l", "F_squared_meas", "status", "F_squared_sigma"],
                                    ["o", "o", "<", "o"], gemmi.cif.Style.Simple, False),
            "comments": with_comments(gemmi_variant(base, ["index_h", "index_k", "index_l", "F_squared_meas",
                                                           "F_squared_sigma"], ["o"], gemmi.cif.Style.Simple, True)),
            "reordered": gemmi_variant(base, ["F_squared_meas", "F_squared_sigma", "status", "index_l", "index_k",
                                              "index_h"], ["o", "f"], gemmi.cif.Style.Pdbx, False),
        }
        expected = sorted((h, k, l, round(i, 4), round(s, 4)) for h, k, l, i, s in rows)
        for style, text in files.items():
            path = os.path.join(OUT, "%s_%s.cif" % (name, style))
            with open(path, "w") as f:
                f.write(text)
            by_cctbx, by_gemmi = readings(path)
            assert by_gemmi == by_cctbx, (path, "gemmi and cctbx")
            # cctbx writes six significant digits: 15875.67 is 15875.7.
            assert len(by_gemmi) == len(expected) and all(
                a[:3] == b[:3] and all(abs(x - y) <= 1e-5 * max(abs(y), 1.0) for x, y in zip(a[3:], b[3:]))
                for a, b in zip(by_gemmi, expected)), (path, "the .hkl file")
            print(path, len(rows), "reflections, read alike by cctbx and gemmi")


if __name__ == "__main__":
    main()
