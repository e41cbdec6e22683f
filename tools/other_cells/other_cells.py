#!/usr/bin/python3
"""Structures written in another cell than their group's conventional one, against cctbx.

    other_cells.py --bin BUILD_DIR FIXTURE_DIR

Writes into FIXTURE_DIR, with pymatgen's CIF writer as it is used after a DFT run
(CifWriter(structure, symprec=0.01, refine_struct=False)):
  - NAME_given.cif: the structure in the cell it was given: NaCl in its primitive 60 degree
    cell (48 operators), V3Te4 (C 2/m) and a body-centred tetragonal structure (I 4/mcm) of
    pymatgen's test files in their primitive cells, and bcc Fe as a 2x2x2 supercell (768
    operators, pure translations such as (1/2,0,0));
  - NAME_conventional.cif: the same structure in the conventional cell of its group;
  - NAME_given.pcr (NaCl and V3Te4): the control file of the builder tervaln at the commit
    before structures were moved into their group's setting, i.e. the phase with its
    operators listed in the primitive cell (--pcr-from BUILD_DIR_OF_THAT_COMMIT; without it
    the control files already in FIXTURE_DIR are kept and listed).
and FIXTURE_DIR/other_cells_reference.txt with cctbx's powder shells of each structure: for
every d-spacing >= 0.9 A (reflections within 2e-4 of d merged), the number of reflections
of the shell (sum of multiplicities, Friedel mates counted) and sum of m |F/V|^2 in 1/A^6
(F of the cell, V its volume, so that the shells of every cell of the structure are the
same; X-rays, the
form factors of cctbx's it1992 table, f' and f'' as ks2k lists them for Cu K-alpha1, Biso
1 as the builder gives atoms without one). cctbx computes the shells of the given file (its
operators, in its cell) and of the conventional file; the two must agree, which the script
checks (sum |difference| / sum <= 1e-3: pymatgen symmetrises the conventional one), so the shells pinned, those
of the given file, are those of the one structure, whatever cell it is written in.

Needs Debian's python3-cctbx and python3-pymatgen, with pymatgen-test-files: run it with
/usr/bin/python3.
"""
import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import warnings

warnings.filterwarnings("ignore")
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "builder_cifs"))
import corpus_structure_factors as corpus  # noqa: E402

from cctbx import miller  # noqa: E402
from pymatgen.core import Lattice, Structure  # noqa: E402
from pymatgen.io.cif import CifWriter  # noqa: E402
from pymatgen.symmetry.analyzer import SpacegroupAnalyzer  # noqa: E402

TEST_FILES = "/usr/share/doc/pymatgen-test-files/examples/test_files/"
D_MIN = 0.9
MERGE = 2e-4


def structures():
    nacl = Structure.from_spacegroup("Fm-3m", Lattice.cubic(5.6928), ["Na", "Cl"], [[0, 0, 0], [0.5, 0.5, 0.5]])
    return {
        "nacl": nacl.get_primitive_structure(),
        "v3te4": Structure.from_file(TEST_FILES + "monoc_1028.cif"),
        "btet": Structure.from_file(TEST_FILES + "btet_1915.cif"),
        "fe_supercell": Structure.from_file(TEST_FILES + "Fe.cif") * (2, 2, 2),
    }


def shells(path, dispersion):
    """[(d, reflections, sum m |F/V|^2)] of cctbx's structure of the file, by descending d."""
    xs = corpus.cctbx_structure(path)
    ms = xs.build_miller_set(anomalous_flag=False, d_min=D_MIN * (1 - MERGE))
    f = corpus.reference_cctbx(xs, list(ms.indices()), dispersion, {})
    d = list(ms.d_spacings().data())
    m = list(ms.multiplicities().data())
    # |F| grows with the cell's content: the shells are given per volume, as F/V.
    volume = xs.unit_cell().volume()
    return [s for s in merged_shells(zip(d, m, [x / volume for x in f])) if s[0] >= D_MIN]


def merged_shells(rows):
    """Reflections (d, multiplicity, |F/V|) merged into shells of d within MERGE of each
    other: [d, reflections, sum m |F/V|^2] by descending d."""
    out = []
    for di, mi, fi in sorted(rows, key=lambda r: -r[0]):
        if out and abs(out[-1][0] - di) <= MERGE * di:
            out[-1][1] += mi
            out[-1][2] += mi * fi * fi
        else:
            out.append([di, mi, mi * fi * fi])
    return out


def dispersion_of(path, bindir, work):
    """f', f'' that ks2k lists for the species of the file (its run on the conventional file)."""
    folder = tempfile.mkdtemp(dir=work)
    shutil.copy(path, os.path.join(folder, "phase.cif"))
    corpus.run([os.path.join(bindir, "programs/tervaln/tervaln"), "phase.cif"], folder)
    corpus.simulation_control_file(os.path.join(folder, "phase.pcr"))
    corpus.run([os.path.join(bindir, "refinement/main/ks2k"), "phase"], folder)
    return corpus.ks2k_dispersion(os.path.join(folder, "phase.out"))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--pcr-from", help="build folder of the builder that wrote the operators out")
    p.add_argument("fixtures")
    a = p.parse_args()
    a.bin = os.path.abspath(a.bin)
    a.pcr_from = a.pcr_from and os.path.abspath(a.pcr_from)
    work = tempfile.mkdtemp(prefix="other_cells_")
    lines = ["# cctbx's powder shells of structures written in another cell than their group's conventional one",
             "# (tools/other_cells/other_cells.py): structure NAME FILE..., then d reflections sum_m_|F/V|^2"]
    try:
        for name, s in structures().items():
            given = os.path.join(a.fixtures, name + "_given.cif")
            conventional = os.path.join(a.fixtures, name + "_conventional.cif")
            CifWriter(s, symprec=0.01, refine_struct=False).write_file(given)
            c = SpacegroupAnalyzer(s, symprec=0.01).get_conventional_standard_structure()
            CifWriter(c, symprec=0.01).write_file(conventional)
            files = [os.path.basename(given), os.path.basename(conventional)]
            if a.pcr_from and name in ("nacl", "v3te4"):
                folder = tempfile.mkdtemp(dir=work)
                shutil.copy(given, os.path.join(folder, name + "_given.cif"))
                corpus.run([os.path.join(a.pcr_from, "programs/tervaln/tervaln"), name + "_given.cif"], folder)
                shutil.copy(os.path.join(folder, name + "_given.pcr"), a.fixtures)
            if os.path.exists(os.path.join(a.fixtures, name + "_given.pcr")):
                files.append(name + "_given.pcr")
            dispersion = dispersion_of(conventional, a.bin, work)
            one = shells(given, dispersion)
            other = shells(conventional, dispersion)
            assert len(one) == len(other), (name, len(one), len(other))
            for x, y in zip(one, other):
                assert abs(x[0] - y[0]) <= MERGE * x[0] and x[1] == y[1], (name, x, y)
            r = sum(abs(x[2] - y[2]) for x, y in zip(one, other)) / sum(x[2] for x in one)
            assert r <= 1e-3, (name, r)
            lines.append("structure " + name + " " + " ".join(files))
            lines += ["%.5f %d %.6e" % tuple(r) for r in one]
            print(name, len(other), "shells")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    open(os.path.join(a.fixtures, "other_cells_reference.txt"), "w").write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
