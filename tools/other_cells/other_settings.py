#!/usr/bin/python3
"""Tabulated groups written as other programs write them, through tervaln and ks2k, against
cctbx's powder shells.

    other_settings.py --bin BUILD_DIR [--kinds K,...] [--report FILE] [--pin FIXTURE_FILE]
                      [--pcr-from OLD_BUILD_DIR]

Each case is a small structure (an atom at the origin and two in general positions, Uiso
0.01) of a tabulated group, written by this script as a CIF file in one of these kinds:
  - icsd:      the tabulated cell, the symbol as ICSD spells the origin choice of a group
               with two origins: "F d -3 m S" (origin choice 1), "F d -3 m Z" (choice 2);
  - bracket:   only the symbol that cctbx gives the group in another setting, its change
               of basis in brackets: 'P 42/n m c :2 (c+1/2,a,b-5/12)', 'P b a n :2 (x,z,x-y)',
               and a centred group in a primitive cell, 'F m -3 m (-x+y+z,x-y+z,x+y-z)';
  - permuted:  only the operators (cctbx's texts) of every group in the cell of each
               permutation of its axes (a,b,c b,c,a c,a,b -b,a,c -c,b,a -a,c,b, the last
               three turning one axis to keep the hand), origin moved by a few twelfths;
  - skewed:    only the operators of every group in a random unimodular cell (angles 50 to
               130 degrees; the operators have coefficients 2 or more, such as 2*y-z+1/6);
  - supercell: only the operators of every seventh group in a cell twice as long along an
               axis that its rotations keep (pure translations of half that axis);
  - reverse:   only the operators of the rhombohedral groups on the hexagonal axes of the
               reverse setting (-a,-b,c);
  - glide:     only a symbol with the double glide e ("B b e b", "C m m e :1"), those that
               cctbx reads;
  - magnetic:  pymatgen's magnetic CIF of NiO (magnetic cell 2a,2b,2c, parent F m -3m),
               and the same with the parent's symbol as _parent_space_group.name_H-M_alt;
  - listed:    (with --pcr-from) the control file that the builder of OLD_BUILD_DIR wrote
               for I -4 m 2 and I -4 c 2 given by their operators with the fourfold axis along
               b or a: the operators listed in that cell, for ks2k alone.
cctbx computes the powder shells of the structure in its group's tabulated cell: for every
d-spacing from D_MIN to D_MAX (reflections within 2e-4 of d merged), the number of
reflections (sum of multiplicities, Friedel mates counted) and sum m |F/V|^2 (neutrons, the
scattering lengths of cctbx's table, in 10^-12 cm as ks2k lists them: real, so that the
shells do not depend on which of two Friedel mates a listing keeps). The shells do not
depend on the cell the structure is written in; cctbx's own reading of each file written
(iotbx.cif) must give the same shells, which the script checks, so that each file means the
structure for cctbx.

Each file then goes through tervaln and ks2k (a neutron simulation writing its structure
factors) and its shells are compared: "agrees" when every shell has cctbx's count of
reflections and sum |difference| / sum <= 2e-3, "differs", or "refused" with the message.
The report (default standard output) has one line per case, kind|name|status|detail, and
the counts per kind.

With --pin, FIXTURE_FILE receives the cases that the builder's test runs through tervaln and
ks2k without Python (every case but for most permuted and skewed cells and supercells, see
pinned()), each as
    case KIND NAME
    text N
    <the N lines of the CIF file, or of the control file of a listed case>
    shells M
    <d reflections sum_m_|F/V|^2, M lines>

Needs Debian's python3-cctbx and python3-pymatgen (pymatgen-test-files): run it with
/usr/bin/python3.
"""
import argparse
import math
from fractions import Fraction
import os
import random
import re
import shutil
import sys
import tempfile
import warnings

warnings.filterwarnings("ignore")
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "builder_cifs"))
sys.path.insert(0, HERE)
import corpus_structure_factors as corpus  # noqa: E402
import other_cells  # noqa: E402

from cctbx import crystal, miller, sgtbx, xray  # noqa: E402
from cctbx.array_family import flex  # noqa: E402

D_MIN = 1.4
D_MAX = 7.5
MERGE = other_cells.MERGE
AGREEMENT = 2e-3
U_ISO = 0.01
TEST_FILES = "/usr/share/doc/pymatgen-test-files/examples/test_files/"
SPECIES = ("Si", "Fe", "O")
PERMUTATIONS = ["a,b,c", "b,c,a", "c,a,b", "-b,a,c", "-c,b,a", "-a,c,b"]


def tabulated_settings():
    """Every setting of cctbx's table: (symbol, space_group_info)."""
    out = []
    for s in sgtbx.space_group_symbol_iterator():
        symbol = s.universal_hermann_mauguin()
        out.append((symbol, sgtbx.space_group_info(symbol)))
    return out


def standard_settings():
    """The reference setting of each of the 230 groups."""
    return [(str(sgtbx.space_group_info(n)), sgtbx.space_group_info(n)) for n in range(1, 231)]


def structure(info, rng):
    """An atom at the origin and two in general positions, in a cell of about 300 A^3."""
    cell = info.any_compatible_unit_cell(volume=300.0)
    # Lengths and angles of the free parameters made unequal in a repeatable way.
    params = list(cell.parameters())
    sym = crystal.symmetry(unit_cell=params, space_group_info=info, assert_is_compatible_unit_cell=False)
    cell = sym.space_group().average_unit_cell(sym.unit_cell())
    sites = [(0.0, 0.0, 0.0)] + [tuple(round(rng.uniform(0.02, 0.98), 4) for _ in range(3)) for _ in range(2)]
    scatterers = flex.xray_scatterer()
    for label, element, site in zip(("Si1", "Fe1", "O1"), SPECIES, sites):
        scatterers.append(xray.scatterer(label=label, site=site, u=U_ISO, scattering_type=element))
    sps = crystal.symmetry(cell, space_group_info=info).special_position_settings(min_distance_sym_equiv=0.05)
    return xray.structure(special_position_settings=sps, scatterers=scatterers)


def shells(xs):
    """[(d, reflections, sum m |F/V|^2)] of the structure, by descending d, D_MIN..D_MAX:
    neutrons, the scattering lengths of cctbx's table in 10^-12 cm as ks2k lists them."""
    xs = xs.deep_copy_scatterers()
    xs.scattering_type_registry(table="neutron")
    ms = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=D_MIN * (1 - MERGE))
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    d = list(ms.d_spacings().data())
    m = list(ms.multiplicities().data())
    volume = xs.unit_cell().volume()
    rows = zip(d, m, [0.1 * abs(complex(x)) / volume for x in f.data()])
    return [s for s in other_cells.merged_shells(rows) if D_MIN <= s[0] <= D_MAX]


def same_shells(one, other):
    if len(one) != len(other):
        return False
    for x, y in zip(one, other):
        if abs(x[0] - y[0]) > MERGE * x[0] or x[1] != y[1]:
            return False
    total = sum(x[2] for x in one)
    return total == 0 or sum(abs(x[2] - y[2]) for x, y in zip(one, other)) / total <= 5e-4


def cif_text(name, xs, symbol_items, operators):
    """A CIF block of the structure: its cell, the symbol items given, the operators (texts)
    when given, and the atoms in the cell of the structure."""
    a, b, c, al, be, ga = xs.unit_cell().parameters()
    lines = ["data_" + name,
             "_cell_length_a %.8f" % a, "_cell_length_b %.8f" % b, "_cell_length_c %.8f" % c,
             "_cell_angle_alpha %.8f" % al, "_cell_angle_beta %.8f" % be, "_cell_angle_gamma %.8f" % ga]
    for item, value in symbol_items:
        lines.append("%s '%s'" % (item, value))
    if operators:
        lines += ["loop_", "_space_group_symop_operation_xyz"] + ["'%s'" % t for t in operators]
    lines += ["loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
              "_atom_site_fract_z", "_atom_site_U_iso_or_equiv"]
    for sc in xs.scatterers():
        site = tuple(x - math.floor(x) for x in sc.site)
        lines.append("%s %s %.8f %.8f %.8f %.4f" % ((sc.label, sc.scattering_type) + site + (sc.u_iso,)))
    return "\n".join(lines) + "\n"


def shifted(cb, rng):
    """The change of basis followed by a move of the origin by a few twelfths."""
    origin = ",".join("%s+%d/12" % (x, rng.randrange(12)) for x in "xyz")
    return sgtbx.change_of_basis_op(origin) * cb


def supercell_operators(group, axis):
    """The operator texts (cctbx's) of the group in the cell twice as long along `axis`, each
    with the pure translation of half that cell and without it; None when the rotations do
    not keep that cell, or a translation is not of twelfths, which cctbx reads only."""
    out = []
    for op in group.all_ops():
        r = [Fraction(x) for x in op.r().as_double()]
        t = [Fraction(x).limit_denominator(48) for x in op.t().as_double()]
        # x' = P^-1 x with P = diag(2 on the axis): R' = P^-1 R P, t' = P^-1 t.
        scale = [Fraction(1, 2) if k == axis else Fraction(1) for k in range(3)]
        rp = [r[3 * i + j] * scale[i] / scale[j] for i in range(3) for j in range(3)]
        if any(x.denominator != 1 for x in rp):
            return None
        for half in (0, 1):
            tp = [t[i] * scale[i] + (Fraction(half, 2) if i == axis else 0) for i in range(3)]
            if any(12 % x.denominator for x in tp):
                return None
            out.append(str(sgtbx.rt_mx(sgtbx.rot_mx([int(x) for x in rp]), sgtbx.tr_vec([int(x * 12) for x in tp], 12))))
    return out


def operator_texts(group):
    return [str(op) for op in group.all_ops()]


class Case:
    def __init__(self, kind, name, text, reference):
        self.kind, self.name, self.text, self.reference = kind, name, text, reference


def file_name(name):
    return "".join(c if c.isalnum() else "_" for c in name).strip("_")[:60] + ".cif"


def cctbx_reads(text, work):
    path = os.path.join(work, "check.cif")
    open(path, "w").write(text)
    return corpus.cctbx_structure(path)


def make_cases(kinds, work, rng, pcr_from=None):
    cases = []

    def add(kind, name, xs_standard, xs_file, symbol_items, operators):
        reference = shells(xs_standard)
        text = cif_text(file_name(name)[:-4], xs_file, symbol_items, operators)
        read = cctbx_reads(text, work)
        assert read is not None and same_shells(shells(read), reference), (kind, name)
        cases.append(Case(kind, name, text, reference))

    if "icsd" in kinds:
        for symbol, info in tabulated_settings():
            if not symbol.endswith(":1") and not symbol.endswith(":2"):
                continue
            if sgtbx.space_group_info(symbol[:-2] + (":2" if symbol.endswith(":1") else ":1")) is None:
                continue
            xs = structure(info, rng)
            spelled = symbol[:-3] + (" S" if symbol.endswith(":1") else " Z")
            add("icsd", spelled, xs, xs, [("_symmetry_space_group_name_H-M", spelled)], None)
    if "bracket" in kinds:
        # The settings with two origins and a group of each crystal family, in a permuted
        # cell with the origin moved, and in a cell of other axes.
        chosen = [(s, i) for s, i in tabulated_settings() if s.endswith(":2")]
        chosen += [(s, sgtbx.space_group_info(s)) for s in
                   ("P 1 21/c 1", "C 1 2/c 1", "P n m a", "C m c m", "I 41/a m d :2", "P 63/m m c", "R -3 m :H",
                    "F m -3 m", "I a -3 d", "P 4/m m m", "P -4 2 1 m", "I -4 m 2", "P -6 2 c")]
        for symbol, info in chosen:
            xs = structure(info, rng)
            permuted = shifted(sgtbx.change_of_basis_op(rng.choice(PERMUTATIONS[1:])), rng)
            bases = [permuted, sgtbx.change_of_basis_op(rng.choice(["a+b,b,c", "a,b+c,c", "a-c,b,c"]))]
            # A centred group in a primitive cell of its lattice, of a smaller volume.
            if info.group().n_ltr() > 1:
                bases.append(info.change_of_basis_op_to_primitive_setting())
            for cb in bases:
                moved = xs.change_basis(cb)
                name = str(moved.space_group_info())
                if "(" not in name:
                    continue
                add("bracket", name, xs, moved, [("_symmetry_space_group_name_H-M", name)], None)
    if "permuted" in kinds:
        for symbol, info in standard_settings():
            xs = structure(info, rng)
            for permutation in PERMUTATIONS:
                cb = shifted(sgtbx.change_of_basis_op(permutation), rng)
                moved = xs.change_basis(cb)
                add("permuted", symbol + " (" + cb.as_abc() + ")", xs, moved, [], operator_texts(moved.space_group()))
    if "skewed" in kinds:
        for symbol, info in standard_settings():
            xs = structure(info, rng)
            longest = max(xs.unit_cell().parameters()[:3])
            for _ in range(5000):
                m = [rng.choice((-2, -1, -1, 0, 0, 0, 1, 1, 2)) for _ in range(9)]
                det = (m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]))
                if det != 1:
                    continue
                cb = shifted(sgtbx.change_of_basis_op(sgtbx.rt_mx(sgtbx.rot_mx(m)).as_xyz()), rng)
                moved = xs.change_basis(cb)
                params = moved.unit_cell().parameters()
                texts = operator_texts(moved.space_group())
                # A cell as a program could have been given: angles not far from 90 degrees,
                # axes not much longer than the group's, and a coefficient 2 in an operator.
                if (min(params[3:]) >= 50 and max(params[3:]) <= 130 and max(params[:3]) <= 2.5 * longest
                        and (info.group().order_p() <= 2 or any("2*" in t for t in texts))):
                    break
            else:
                raise RuntimeError("no skewed cell found for " + symbol)
            add("skewed", symbol + " (" + cb.as_abc() + ")", xs, moved, [], texts)
    if "supercell" in kinds:
        for symbol, info in standard_settings()[::7]:
            xs = structure(info, rng)
            axes = [k for k in range(3) if supercell_operators(xs.space_group(), k) is not None]
            if not axes:
                continue
            axis = rng.choice(axes)
            ops = supercell_operators(xs.space_group(), axis)
            if len(ops) > 200:
                continue
            params = list(xs.unit_cell().parameters())
            params[axis] *= 2
            scatterers = xs.scatterers().deep_copy()
            for sc in scatterers:
                site = list(sc.site)
                site[axis] /= 2
                sc.site = tuple(site)
            big = xray.structure(crystal_symmetry=crystal.symmetry(params, space_group_symbol="P 1"),
                                 scatterers=scatterers)
            add("supercell", symbol + " (" + ",".join("2" + x if k == axis else x for k, x in enumerate("abc")) + ")",
                xs, big, [], ops)
    if "reverse" in kinds:
        # The rhombohedral groups on hexagonal axes of the reverse setting (-a,-b,c), by
        # their operators: the centring (1/3,2/3,1/3) is that of no tabulated lattice.
        for symbol in ("R 3 :H", "R -3 :H", "R 3 2 :H", "R 3 m :H", "R 3 c :H", "R -3 m :H", "R -3 c :H"):
            xs = structure(sgtbx.space_group_info(symbol), rng)
            moved = xs.change_basis(sgtbx.change_of_basis_op("-a,-b,c"))
            add("reverse", symbol + " (-a,-b,c)", xs, moved, [], operator_texts(moved.space_group()))
    if "glide" in kinds:
        # The symbols with the double glide e, alone in their block, each with and without an
        # origin choice: those that cctbx reads.
        for base in ("A e m 2", "B m e 2", "C m 2 e", "C e 2 m", "B e 2 m", "A e 2 m",
                     "A e a 2", "B b e 2", "C c 2 e", "C e 2 a", "B e 2 b", "A e 2 a",
                     "C m c e", "C c m e", "A e m a", "A e a m", "B b e m", "B m e b",
                     "C m m e", "A e m m", "B m e m", "C c c e", "A e a a", "B b e b"):
            for suffix in ("", " :1", " :2"):
                try:
                    info = sgtbx.space_group_info(base + suffix)
                except RuntimeError:
                    continue
                if suffix and str(info).find(":") < 0:
                    continue
                xs = structure(info, rng)
                add("glide", base + suffix, xs, xs, [("_symmetry_space_group_name_H-M", base + suffix)], None)
    if "listed" in kinds and pcr_from:
        # Control files whose operators are listed in a cell where the fourfold axis lies
        # along b or a, as the builder wrote them before it found these groups there.
        for symbol, basis in (("I -4 m 2", "b,c,a"), ("I -4 c 2", "b,c,a"), ("I -4 m 2", "c,a,b")):
            xs = structure(sgtbx.space_group_info(symbol), rng)
            moved = xs.change_basis(sgtbx.change_of_basis_op(basis))
            text = cif_text("listed", moved, [], operator_texts(moved.space_group()))
            folder = tempfile.mkdtemp(dir=work)
            open(os.path.join(folder, "phase.cif"), "w").write(text)
            corpus.run([os.path.join(pcr_from, "programs/tervaln/tervaln"), "phase.cif"], folder)
            pcr = open(os.path.join(folder, "phase.pcr"), encoding="latin-1").read()
            assert "SYMM" in pcr, symbol
            cases.append(Case("listed", symbol + " (" + basis + ")", pcr, shells(xs)))
    if "magnetic" in kinds:
        path = TEST_FILES + "magnetic.example.NiO.mcif"
        parent = xray.structure(
            special_position_settings=crystal.symmetry((4.175, 4.175, 4.175, 90, 90, 90), "F m -3 m")
            .special_position_settings(),
            scatterers=flex.xray_scatterer([xray.scatterer("Ni", (0, 0, 0), u=0, scattering_type="Ni"),
                                            xray.scatterer("O", (0.5, 0.5, 0.5), u=0, scattering_type="O")]))
        for sc in parent.scatterers():
            sc.u_iso = 1.0 / (8 * math.pi ** 2)  # Biso 1, as the builder gives atoms without one
        text = open(path, encoding="latin-1").read()
        cases.append(Case("magnetic", "NiO magnetic cell", text, shells(parent)))
        alt = re.sub(r"_parent_space_group.name_H-M +'F m -3m'", "_parent_space_group.name_H-M_alt 'F m -3 m'", text)
        assert alt != text
        cases.append(Case("magnetic", "NiO magnetic cell, parent name_H-M_alt", alt, shells(parent)))
    return cases


def neutron_simulation(path):
    """The control file made a neutron simulation (Job 3) that lists F (Hkl 3): nuclear
    scattering lengths are real, so that |F(h)| = |F(-h)| and the shells do not depend on
    which of two Friedel mates a listing keeps, as they do with X-rays and f''."""
    lines = open(path, encoding="latin-1").read().split("\n")
    done = 0
    for i, line in enumerate(lines[:-1]):
        for head, column, value in (("!Job ", 0, "3"), ("!Ipr ", 13, "3")):
            if line.startswith(head):
                w = lines[i + 1].split()
                w[column] = value
                lines[i + 1] = "".join("%4s" % x for x in w)
                done += 1
    open(path, "w", encoding="latin-1").write("\n".join(lines))
    return done == 2


def hkl_cell_and_reflections(path):
    cell, out = None, []
    for line in open(path, encoding="latin-1"):
        if "CELL:" in line:
            cell = [float(x) for x in line.split("CELL:")[1].split()[:6]]
            continue
        w = line.split()
        if len(w) >= 6 and all(x.lstrip("-").isdigit() for x in w[:4]):
            out.append(((int(w[0]), int(w[1]), int(w[2])), int(w[3]), abs(complex(float(w[4]), float(w[5])))))
    return cell, out


def builder_shells(case, bindir, work):
    """(status, detail) of the case through tervaln and ks2k."""
    folder = tempfile.mkdtemp(dir=work)
    try:
        pcr = os.path.join(folder, "phase.pcr")
        said = ""
        if case.kind == "listed":
            open(pcr, "w", encoding="latin-1").write(case.text)
        else:
            open(os.path.join(folder, "phase.cif"), "w", encoding="latin-1").write(case.text)
            status, screen = corpus.run([os.path.join(bindir, "programs/tervaln/tervaln"), "phase.cif"], folder)
            said = "; ".join(l.strip() for l in screen.split("\n")
                             if "=>" in l and "finished normally" not in l and "Press <enter>" not in l)
            if status != 0 or not os.path.exists(pcr):
                return "refused", "tervaln: " + said
        neutron_simulation(pcr)
        status, screen = corpus.run([os.path.join(bindir, "refinement/main/ks2k"), "phase"], folder)
        hkl = os.path.join(folder, "phase.hkl")
        if status != 0 or not os.path.exists(hkl):
            return "refused", "ks2k: " + corpus.first_message(screen)
        listing = open(os.path.join(folder, "phase.out"), encoding="latin-1").read()
        if "contradicts the Laue class" in listing:
            said += "; ks2k: the cell contradicts the Laue class"
        cell, reflections = hkl_cell_and_reflections(hkl)
        uc = __import__("cctbx.uctbx", fromlist=["unit_cell"]).unit_cell(cell)
        ours = [[s[0], 0, 0.0] for s in case.reference]
        unmatched = 0
        for h, m, f in reflections:
            d = uc.d(h)
            if d < D_MIN * (1 - MERGE) or d > D_MAX * (1 + MERGE):
                continue
            k = next((k for k, s in enumerate(case.reference) if abs(s[0] - d) <= MERGE * d), None)
            if k is None:
                unmatched += 1
                continue
            ours[k][1] += m
            ours[k][2] += m * (f / uc.volume()) ** 2
        wrong = sum(1 for x, y in zip(ours, case.reference) if x[1] != y[1])
        total = sum(s[2] for s in case.reference)
        r = sum(abs(x[2] - y[2]) for x, y in zip(ours, case.reference)) / total if total else 0.0
        if unmatched == 0 and wrong == 0 and r <= AGREEMENT:
            return "agrees", said
        return "differs", "%d unmatched, %d counts wrong, R %.4f; %s" % (unmatched, wrong, r, said)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# The cases the builder's test runs: every one of the symbols, the operators of the
# groups that were not found in permuted cells (and their supercells), a fifth of the
# skewed cells, a few supercells, and every reverse, magnetic and listed case.
ISSUE_GROUPS = ("I -4 m 2", "I -4 c 2", "P -6 2 m", "P -6 2 c")


def pinned(case, index_in_kind):
    if case.kind == "permuted":
        return case.name.split(" (")[0] in ISSUE_GROUPS
    if case.kind == "skewed":
        return index_in_kind % 5 == 0 or case.name.split(" (")[0] in ISSUE_GROUPS
    if case.kind == "supercell":
        return index_in_kind < 6 or case.name.split(" (")[0] in ISSUE_GROUPS
    return True


def write_pin(path, title, script, cases):
    """The fixture of the cases: each its kind and name, the lines of its file and cctbx's
    shells."""
    lines = ["# %s, and cctbx's powder shells of each" % title,
             "# (tools/other_cells/%s --pin): d reflections sum_m_|F/V|^2, d from %.2f to %.2f A"
             % (script, D_MIN, D_MAX)]
    for case in cases:
        text = case.text.rstrip("\n").split("\n")
        lines.append("case %s %s" % (case.kind, case.name))
        lines.append("text %d" % len(text))
        lines += text
        lines.append("shells %d" % len(case.reference))
        lines += ["%.5f %d %.6e" % tuple(s) for s in case.reference]
    open(path, "w").write("\n".join(lines) + "\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--kinds", default="icsd,bracket,permuted,skewed,supercell,reverse,glide,magnetic,listed")
    p.add_argument("--report")
    p.add_argument("--pin")
    p.add_argument("--seed", type=int, default=201)
    p.add_argument("--pcr-from", help="build folder of a builder that wrote the listed cases' operators out")
    a = p.parse_args()
    bindir = os.path.abspath(a.bin)
    kinds = a.kinds.split(",")
    work = tempfile.mkdtemp(prefix="other_settings_")
    out = open(a.report, "w") if a.report else sys.stdout
    try:
        cases = make_cases(kinds, work, random.Random(a.seed), a.pcr_from and os.path.abspath(a.pcr_from))
        counts = {}
        for case in cases:
            status, detail = builder_shells(case, bindir, work)
            counts.setdefault(case.kind, {}).setdefault(status, 0)
            counts[case.kind][status] += 1
            out.write("%s|%s|%s|%s\n" % (case.kind, case.name, status, detail))
            out.flush()
        for kind in kinds:
            c = counts.get(kind, {})
            out.write("# %s: %d cases, %s\n" % (kind, sum(c.values()), ", ".join("%s %d" % kv for kv in sorted(c.items()))))
        if a.pin:
            seen = {}
            kept = []
            for case in cases:
                index = seen.get(case.kind, 0)
                seen[case.kind] = index + 1
                if pinned(case, index):
                    kept.append(case)
            write_pin(a.pin, "Tabulated groups written as other programs write them", "other_settings.py", kept)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
