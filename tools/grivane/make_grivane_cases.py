#!/usr/bin/python3
"""Reference cases of the space-group checker grivane, made with cctbx.

For synthetic reflection lists of known groups in every crystal system (centred lattices
among them) it writes the lists and, for each, the settings of the library's table that
cctbx's is_sys_absent allows: a setting is possible when it forbids no good reflection
whose intensity exceeds the observed minimum (the first possible setting of each group
number is kept; centred settings only when centred lattices are tested). For single
crystals the number of unobserved reflections each possible setting explains is pinned;
for powder lists (made with overlapping peaks) the number of distinct peak positions of
each possible setting whose metric fits the cell.

It also writes the bundled examples of examples/grivane: a SHELX file of a P 21/c
structure and a powder list of a Pnma one, each with its instruction file.

Run from the repository root:  /usr/bin/python3 tools/grivane/make_grivane_cases.py
"""
import math
import os
import random
import re

from cctbx import crystal, miller, sgtbx, uctbx, xray
from cctbx.array_family import flex

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DATA = os.path.join(ROOT, "programs", "grivane", "tests", "data")
EXAMPLES = os.path.join(ROOT, "examples", "grivane")

SYSTEM_ROWS = {"M": (15, 162), "O": (163, 409), "T": (410, 494), "R": (495, 526), "H": (527, 553),
               "C": (554, 612)}


def table_rows():
    rows = []
    path = os.path.join(ROOT, "library", "tables", "spacegroup_tables_info.cpp")
    for line in open(path):
        m = re.match(r'\s*\{\s*(\d+),\s*"((?:[^"\\]|\\.)*)",\s*"((?:[^"\\]|\\.)*)"', line)
        if m:
            hall = m.group(3).replace('\\"', '"').replace("\\\\", "\\")
            rows.append((int(m.group(1)), m.group(2), hall.strip()))
    assert len(rows) == 612
    return rows


ROWS = table_rows()


def random_structure(symbol, cell, n_atoms, rng):
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    scatterers = flex.xray_scatterer()
    for i in range(n_atoms):
        site = (rng.random(), rng.random(), rng.random())
        scatterers.append(xray.scatterer(label="X%d" % i, site=site, u=0.01, scattering_type=rng.choice(["C", "O", "Fe"])))
    return xray.structure(crystal_symmetry=cs, scatterers=scatterers)


def f_squared(structure, indices):
    ms = miller.set(structure.crystal_symmetry(), indices, anomalous_flag=False)
    f = ms.structure_factors_from_scatterers(structure, algorithm="direct").f_calc()
    return [abs(x) ** 2 for x in f.data()]


def two_decimals(x):
    return float("%.2f" % x)


def observed_minimum(threshold, imax):
    return 0.01 * threshold * imax


def possible_rows(system, centred, refl, threshold, kind):
    """refl: list of (h, k, l, intensity, good). Returns [(row, absence_count)]."""
    first, last = SYSTEM_ROWS[system]
    imax = max(r[3] for r in refl)
    omin = observed_minimum(threshold, imax)
    found = []
    numbers = set()
    for row in range(first, last + 1):
        number, hm, hall = ROWS[row - 1]
        if number in numbers:
            continue
        if not hm.startswith("P") and not centred:
            continue
        sg = sgtbx.space_group(hall)
        count = 0
        impossible = False
        for (h, k, l, inten, good) in refl:
            if kind == "powder" and not good:
                continue
            if not sg.is_sys_absent((h, k, l)):
                continue
            if not good or inten < omin:
                count += 1
            if good and inten > omin:
                impossible = True
                break
        if not impossible:
            found.append((row, count))
            numbers.add(number)
    return found


def peak_count(row, cell, s_max):
    """Distinct peak positions from s = 0.01 to s_max, or None when the metric does not fit."""
    sg = sgtbx.space_group(ROWS[row - 1][2])
    cell = uctbx.unit_cell(cell)
    if not sg.is_compatible_unit_cell(cell):
        return None
    cs = crystal.symmetry(unit_cell=cell, space_group=sg)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * s_max))
    s = sorted(x for x in (0.5 / d for d in ms.d_spacings().data()) if 0.01 <= x <= s_max)
    peaks = 1
    for j in range(1, len(s)):
        if s[j] - s[j - 1] >= 0.0001:
            peaks += 1
    return peaks


# ---------------------------------------------------------------------------------------
# Single crystals
# ---------------------------------------------------------------------------------------

def single_crystal_list(symbol, cell, d_min, rng, keep_absent):
    """Reflections of the Laue class's asymmetric unit; the absent ones of the group are
    left out, or kept as weak measured noise."""
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    sg = cs.space_group()
    laue = crystal.symmetry(unit_cell=cell, space_group=sg.build_derived_patterson_group())
    ms = miller.build_set(laue, anomalous_flag=False, d_min=d_min)
    structure = random_structure(symbol, cell, 6, rng)
    indices = [tuple(h) for h in ms.indices()]
    allowed = [h for h in indices if not sg.is_sys_absent(h)]
    f2 = dict(zip(allowed, f_squared(structure, flex.miller_index(allowed))))
    scale = 20000.0 / max(f2.values())
    refl = []
    for h in indices:
        if sg.is_sys_absent(h):
            if not keep_absent:
                continue
            sigma = two_decimals(2.0 + rng.random())
            inten = two_decimals(abs(rng.gauss(0.0, sigma)))
        else:
            inten = two_decimals(f2[h] * scale)
            sigma = two_decimals(0.02 * inten + 2.0 + rng.random())
        # No intensity on the edge of the good rule: the program compares in single precision.
        if abs(inten - 3.0 * sigma) < 0.05:
            inten = two_decimals(inten + 0.1)
        refl.append((h[0], h[1], h[2], inten, sigma))
    return refl


def write_shelx(path, refl):
    with open(path, "w") as f:
        for (h, k, l, inten, sigma) in refl:
            f.write("%4d%4d%4d%8.2f%8.2f\n" % (h, k, l, inten, sigma))


def single_crystal_expected(system, centred, refl, threshold=3.0, nsig=3.0):
    marked = [(h, k, l, i, 1 if i > nsig * s else 0) for (h, k, l, i, s) in refl]
    return possible_rows(system, centred, marked, threshold, "single")


# ---------------------------------------------------------------------------------------
# Powder lists
# ---------------------------------------------------------------------------------------

def powder_list(symbol, cell, wavelength, max_angle, rng, u=0.02, v=-0.01, w=0.01):
    """Unique reflections up to max_angle, by increasing two-theta, with mult |F|^2 and a
    Caglioti FWHM: neighbours closer than the FWHM factor overlap."""
    cs = crystal.symmetry(unit_cell=cell, space_group_symbol=symbol)
    d_min = wavelength / (2.0 * math.sin(math.radians(max_angle / 2.0)))
    ms = miller.build_set(cs, anomalous_flag=False, d_min=d_min)
    structure = random_structure(symbol, cell, 5, rng)
    f2 = f_squared(structure, ms.indices())
    mult = list(ms.multiplicities().data())
    d = list(ms.d_spacings().data())
    rows = []
    for h, f, m, dd in zip(ms.indices(), f2, mult, d):
        tt = 2.0 * math.degrees(math.asin(wavelength / (2.0 * dd)))
        if tt < 3.0:
            continue
        t = math.tan(math.radians(tt / 2.0))
        fwhm = math.sqrt(max(u * t * t + v * t + w, 0.001))
        rows.append([tuple(h), m * f, tt, fwhm])
    rows.sort(key=lambda r: r[2])
    scale = 50000.0 / max(r[1] for r in rows)
    out = []
    for (h, inten, tt, fwhm) in rows:
        inten = two_decimals(inten * scale)
        out.append((h[0], h[1], h[2], inten, two_decimals(math.sqrt(inten) + 1.0), float("%.4f" % tt),
                    float("%.4f" % fwhm)))
    return out


def write_powder(path, title, wavelength, cell, symbol, refl):
    with open(path, "w") as f:
        f.write("%s  Pattern  Lambda: %.5f  CELL: %s\n" % (title, wavelength, " ".join("%.4f" % x for x in cell)))
        f.write("%6d   SPGr: %s <- group of the model\n" % (len(refl), symbol))
        for r in refl:
            f.write("%4d%4d%4d%12.2f%10.2f%10.4f%8.4f\n" % r)


def powder_good(refl, dfwh):
    n = len(refl)
    good = [0] * n
    good[0] = 1
    for i in range(1, n - 1):
        d = dfwh * (refl[i - 1][6] + refl[i][6] + refl[i + 1][6]) / 3.0
        if refl[i][5] - d > refl[i - 1][5] and refl[i + 1][5] - d > refl[i][5]:
            good[i] = 1
    return good


def powder_expected(system, centred, refl, cell, wavelength, max_angle, dfwh, threshold=3.0):
    good = powder_good(refl, dfwh)
    # The last reflection is never tested.
    marked = [(r[0], r[1], r[2], r[3], g) for r, g in zip(refl[:-1], good[:-1])]
    found = possible_rows(system, centred, marked, threshold, "powder")
    s_max = math.sin(math.radians(max_angle / 2.0)) / wavelength
    return [(row, count, peak_count(row, cell, s_max)) for (row, count) in found], sum(good)


# ---------------------------------------------------------------------------------------
# Cases
# ---------------------------------------------------------------------------------------

SINGLE_CASES = [
    # name, system, group, cell, d_min, centred tested, absent reflections kept
    ("sc_p21c", "M", "P 1 21/c 1", (7.1, 9.3, 10.2, 90, 105.3, 90), 1.2, "Y", False),
    ("sc_c2c", "M", "C 1 2/c 1", (12.4, 6.8, 9.9, 90, 112.0, 90), 1.2, "Y", False),
    ("sc_c2c_primitive", "M", "C 1 2/c 1", (12.4, 6.8, 9.9, 90, 112.0, 90), 1.2, "N", False),
    ("sc_pnma", "O", "P n m a", (7.6, 5.6, 9.2, 90, 90, 90), 1.1, "Y", False),
    ("sc_fddd", "O", "F d d d", (8.3, 10.9, 12.7, 90, 90, 90), 1.2, "Y", False),
    ("sc_ibca", "O", "I b c a", (9.1, 9.9, 10.6, 90, 90, 90), 1.2, "N", False),
    ("sc_i41amd", "T", "I 41/a m d :1", (6.6, 6.6, 9.8, 90, 90, 90), 1.0, "Y", False),
    ("sc_p42nbc", "T", "P 42/n b c :2", (8.2, 8.2, 7.4, 90, 90, 90), 1.1, "Y", False),
    ("sc_r3c", "R", "R -3 c :H", (5.0, 5.0, 13.6, 90, 90, 120), 0.9, "Y", False),
    ("sc_p3121", "R", "P 31 2 1", (6.1, 6.1, 9.7, 90, 90, 120), 1.0, "Y", False),
    ("sc_p63mmc", "H", "P 63/m m c", (4.1, 4.1, 7.9, 90, 90, 120), 0.8, "Y", False),
    ("sc_p61", "H", "P 61", (6.4, 6.4, 11.2, 90, 90, 120), 1.1, "Y", False),
    ("sc_fd3m", "C", "F d -3 m :2", (8.4, 8.4, 8.4, 90, 90, 90), 0.8, "Y", False),
    ("sc_ia3d", "C", "I a -3 d", (11.9, 11.9, 11.9, 90, 90, 90), 1.1, "Y", False),
    ("sc_pa3", "C", "P a -3", (5.4, 5.4, 5.4, 90, 90, 90), 0.7, "N", True),
]

POWDER_CASES = [
    # name, system, group, cell, wavelength, maximum angle, FWHM factor, centred tested
    ("pw_pnma", "O", "P n m a", (5.52, 7.04, 4.83, 90, 90, 90), 1.5406, 70.0, 1.5, "Y"),
    ("pw_p21c", "M", "P 1 21/c 1", (5.9, 6.7, 8.1, 90, 103.5, 90), 1.5406, 50.0, 1.0, "Y"),
    ("pw_i41amd", "T", "I 41/a m d :1", (3.79, 3.79, 9.51, 90, 90, 90), 1.5406, 100.0, 1.5, "Y"),
    ("pw_r3c", "R", "R -3 c :H", (4.76, 4.76, 12.99, 90, 90, 120), 1.5406, 100.0, 1.5, "Y"),
    ("pw_p63mmc", "H", "P 63/m m c", (3.21, 3.21, 5.21, 90, 90, 120), 1.5406, 120.0, 1.5, "Y"),
    ("pw_ia3d", "C", "I a -3 d", (12.38, 12.38, 12.38, 90, 90, 90), 1.5406, 60.0, 1.5, "Y"),
]


def write_expected(path, header, rows, extra):
    with open(path, "w") as f:
        f.write(header + "\n")
        for r in rows:
            f.write(" ".join("-" if x is None else str(x) for x in r) + "\n")
        for line in extra:
            f.write(line + "\n")


def main():
    rng = random.Random(153)
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(EXAMPLES, exist_ok=True)
    for (name, system, symbol, cell, d_min, centred, keep) in SINGLE_CASES:
        refl = single_crystal_list(symbol, cell, d_min, rng, keep)
        write_shelx(os.path.join(DATA, name + ".hkl"), refl)
        rows = single_crystal_expected(system, centred == "Y", refl)
        # The rows the known group has in the table, to see it among the possible ones.
        number = sgtbx.space_group_info(symbol).type().number()
        write_expected(os.path.join(DATA, name + ".expected"),
                       "single %s %s %d %d" % (system, centred, number, len(refl)), rows, [])
    for (name, system, symbol, cell, lam, angm, dfwh, centred) in POWDER_CASES:
        refl = powder_list(symbol, cell, lam, angm, rng)
        write_powder(os.path.join(DATA, name + ".hkl"), "Integrated intensities of " + name, lam, cell,
                     symbol.split(":")[0].strip(), refl)
        rows, good = powder_expected(system, centred == "Y", refl, cell, lam, angm, dfwh)
        number = sgtbx.space_group_info(symbol).type().number()
        write_expected(os.path.join(DATA, name + ".expected"),
                       "powder %s %s %d %d %.5f %s %.1f %.2f %d" % (system, centred, number, len(refl), lam,
                                                            " ".join("%.4f" % x for x in cell), angm, dfwh, good),
                       rows, [])

    # The bundled examples.
    refl = single_crystal_list("P 1 21/c 1", (7.31, 9.84, 11.26, 90, 101.7, 90), 0.9, rng, True)
    write_shelx(os.path.join(EXAMPLES, "p21c.hkl"), refl)
    rows = single_crystal_expected("M", True, refl)
    write_expected(os.path.join(DATA, "example_p21c.expected"), "single M Y 14 %d" % len(refl), rows, [])
    with open(os.path.join(EXAMPLES, "p21c.qkd"), "w") as f:
        f.write("TITLE Monoclinic structure in P 21/c, intensities calculated with cctbx\n"
                "FILE p21c.hkl\nHKL_ 0\nSYST M\nCENT Y\nCELL 7.31 9.84 11.26 90 101.7 90\n"
                "LAMB 0.71073\nTHRE 3.0\nNSIG 3.0\n")
    cell = (5.52, 7.04, 4.83, 90, 90, 90)
    refl = powder_list("P n m a", cell, 1.5406, 80.0, rng)
    write_powder(os.path.join(EXAMPLES, "pnma.hkl"), "Integrated intensities of a Pnma model", 1.5406, cell,
                 "P n m a", refl)
    rows, good = powder_expected("O", True, refl, cell, 1.5406, 80.0, 1.5)
    write_expected(os.path.join(DATA, "example_pnma.expected"),
                   "powder O Y 62 %d 1.54060 %s 80.0 1.50 %d" % (len(refl), " ".join("%.4f" % x for x in cell), good),
                   rows, [])
    with open(os.path.join(EXAMPLES, "pnma.qkd"), "w") as f:
        f.write("TITLE Orthorhombic Pnma model, integrated intensities calculated with cctbx\n"
                "FILE pnma.hkl\nPOWD\nSYST O\nCENT Y\nCELL 5.52 7.04 4.83 90 90 90\nLAMB 1.5406\n"
                "ANGM 80.0\nDFWH 1.5\nTHRE 3.0\n")


if __name__ == "__main__":
    main()
