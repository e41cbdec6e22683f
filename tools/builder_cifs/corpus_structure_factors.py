#!/usr/bin/python3
"""Outside CIF files through the builder tervaln and ks2k, against cctbx and gemmi.

    corpus_structure_factors.py --bin BUILD_DIR [--out TABLE] [--pin FIXTURE_DIR] [CIF|DIR ...]

For every CIF file (by default the ~510 files of Debian's libavogadro-data under
/usr/share/avogadro2/crystals) the builder writes a control file in a scratch folder, the
control file is turned into an X-ray simulation (Job 2) that writes the structure factors of
its reflections (Hkl 3), and ks2k runs it. Its |F| are compared with two independent sets
computed from the same CIF file:
  - cctbx: iotbx.cif's structure, structure factors by direct summation;
  - gemmi: the sites of the unit cell from gemmi's reading of the file (its operators),
    summed directly here.
Both use the International Tables (1992) four-Gaussian form factors of the neutral elements
(cctbx's it1992 table), with the f' and f'' that ks2k lists for each species, and the same
displacement factors as the control file (the builder gives Biso 1 to atoms without one).
Water labelled "Wat" without a type symbol is oxygen (both readers take it for tungsten).
R = sum | |F_ks2k| - |F_ref| | / sum |F_ref|. A file agrees when R <= 0.001.

Each line of TABLE (default: standard output) is
    file|status|R_cctbx|R_gemmi|detail
with status one of: agrees, differs, refused (the builder or ks2k stopped; detail is its
message), unread (neither cctbx nor gemmi reads a structure from the file), and the counts
follow at the end.

With --pin FIXTURE_DIR, every CIF file found in FIXTURE_DIR (copied there by hand, the
representative cases of the tests) is run too, and FIXTURE_DIR/cctbx_structure_factors.txt
receives, per file, "file NAME" and one line "h k l |F|" per reflection of ks2k's list with
cctbx's |F| (gemmi's for a file that cctbx does not read), or "refused REASON" when neither
reference reads it.

Needs Debian's python3-cctbx, python3-gemmi and python3-numpy: run it with /usr/bin/python3.
"""
import argparse
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

try:
    import gemmi
except ImportError:
    gemmi = None
try:
    import iotbx.cif
    from cctbx import miller, xray
    from cctbx.array_family import flex
    from cctbx.eltbx import xray_scattering
except ImportError:
    iotbx = None

ROOT = "/usr/share/avogadro2/crystals"
AGREEMENT = 0.001
EIGHT_PI2 = 8.0 * math.pi ** 2


def element_of(symbol):
    """The neutral element of a type symbol or gemmi element name."""
    m = re.match(r"([A-Za-z]{1,2})", symbol.strip())
    if not m:
        return None
    s = m.group(1)
    return s[0].upper() + s[1:].lower()


def reference_element(scattering_type, label):
    """The element of a site for the references: water written as a label "Wat" (no type
    symbol) is oxygen, which the readers of both references take for tungsten."""
    element = element_of(scattering_type)
    if element == "W" and label.strip().upper().startswith("WAT"):
        return "O"
    return element


def it1992(element):
    label = "D" if element == "D" else element
    try:
        return xray_scattering.it1992(label, True).fetch()
    except Exception:
        return xray_scattering.it1992(label[0], True).fetch()


def run(cmd, cwd, timeout=120):
    try:
        p = subprocess.run(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, timeout=timeout)
        return p.returncode, p.stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        return -1, "timed out"


def simulation_control_file(path):
    """Job 2 (X-ray simulation) and Hkl 3 (real and imaginary parts of F)."""
    lines = open(path, encoding="latin-1").read().split("\n")
    done = 0
    for i, line in enumerate(lines[:-1]):
        if line.startswith("!Job "):
            w = lines[i + 1].split()
            w[0] = "2"
            lines[i + 1] = "".join("%4s" % x for x in w)
            done += 1
        elif line.startswith("!Ipr "):
            w = lines[i + 1].split()
            w[13] = "3"
            lines[i + 1] = "".join("%4s" % x for x in w)
            done += 1
    open(path, "w", encoding="latin-1").write("\n".join(lines))
    return done == 2


def ks2k_reflections(path):
    out = []
    for line in open(path, encoding="latin-1"):
        w = line.split()
        if len(w) >= 6 and all(re.fullmatch(r"-?\d+", x) for x in w[:4]):
            try:
                out.append(((int(w[0]), int(w[1]), int(w[2])), complex(float(w[4]), float(w[5]))))
            except ValueError:
                pass
    return out


def ks2k_dispersion(path):
    """f' and f'' of each species that ks2k lists, by element."""
    d = {}
    lines = open(path, encoding="latin-1").read().split("\n")
    for i, line in enumerate(lines):
        if "X-ray scattering coeff." in line:
            for l in lines[i + 2:]:
                w = l.split()
                if len(w) != 14:
                    break
                d[element_of(w[0])] = (float(w[12]), float(w[13]))
    return d


def pcr_thermal(path):
    """Biso of every atom line of the control file, by label (anisotropic atoms: None)."""
    b = {}
    lines = open(path, encoding="latin-1").read().split("\n")
    inside = False
    for line in lines:
        if line.startswith("!Atom "):
            inside = True
            continue
        if inside and line.startswith("!"):
            break
        w = line.split()
        if inside and len(w) >= 9 and not re.fullmatch(r"-?[\d.]+", w[0]):
            b[w[0]] = (float(w[5]), int(w[8]))
    return b


def number(text):
    return float(text.split("(")[0])


def cctbx_structure(path):
    """cctbx's structure of the file, with the coordinates as the file writes them: cctbx
    moves a site within 0.5 A of a special position onto it, which changes what a file says
    of sites near one (La2O3-A, brucite's H). The structure is rebuilt with 0.05 A, which
    still takes rounded coordinates (0.3333 for 1/3) to their special position, as ks2k
    does with its tolerance of 0.001 on fractions."""
    if iotbx is None:
        return None
    try:
        reader = iotbx.cif.reader(file_path=path)
        structures = reader.build_crystal_structures()
    except Exception:
        return None
    for name, xs in structures.items():
        if xs.scatterers().size() == 0:
            continue
        block = reader.model()[name]
        try:
            sites = {l: (number(x), number(y), number(z)) for l, x, y, z in zip(
                block["_atom_site_label"], block["_atom_site_fract_x"], block["_atom_site_fract_y"],
                block["_atom_site_fract_z"])}
        except Exception:
            return xs
        scatterers = xs.scatterers().deep_copy()
        for sc in scatterers:
            if sc.label in sites:
                sc.site = sites[sc.label]
        sps = xs.crystal_symmetry().special_position_settings(min_distance_sym_equiv=0.05)
        try:
            return xray.structure(special_position_settings=sps, scatterers=scatterers)
        except Exception:
            return xs
    return None


def gemmi_structure(path):
    if gemmi is None:
        return None
    try:
        st = gemmi.read_small_structure(path)
    except Exception:
        return None
    if not st.sites or st.find_spacegroup() is None:
        return None
    return st


def reference_cctbx(xs, indices, dispersion, thermal):
    xs = xs.deep_copy_scatterers()
    for sc in xs.scatterers():
        element = reference_element(sc.scattering_type, sc.label)
        sc.scattering_type = element
        sc.fp, sc.fdp = dispersion.get(element, (0.0, 0.0))
        if not sc.flags.use_u_aniso():
            biso = sc.u_iso * EIGHT_PI2
            if biso < 0.005 * (1 - 1e-5):
                sc.u_iso = 1.0 / EIGHT_PI2
    xs.scattering_type_registry(table="it1992")
    ms = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    return [abs(complex(v)) for v in f]


def reference_gemmi(st, indices, dispersion):
    cell = st.cell
    sites = st.get_all_unit_cell_sites()
    fr = np.array([[s.fract.x, s.fract.y, s.fract.z] for s in sites])
    h = np.array(indices, dtype=float)
    phase = np.exp(2j * np.pi * h @ fr.T)
    result = np.zeros(len(indices), dtype=complex)
    for k, s in enumerate(sites):
        element = reference_element(s.type_symbol if s.type_symbol else s.element.name, s.label)
        coeff = it1992(element)
        fp, fdp = dispersion.get(element, (0.0, 0.0))
        for i, hkl in enumerate(indices):
            stol2 = cell.calculate_1_d2(list(hkl)) / 4.0
            f0 = coeff.at_stol_sq(stol2)
            if s.aniso.nonzero():
                u = s.aniso
                # exp(-2 pi^2 h^T U* h), U* from U_cif with the reciprocal lengths
                ar, br, cr = cell.reciprocal().a, cell.reciprocal().b, cell.reciprocal().c
                hh, kk, ll = hkl
                arg = (u.u11 * (hh * ar) ** 2 + u.u22 * (kk * br) ** 2 + u.u33 * (ll * cr) ** 2 +
                       2 * u.u12 * hh * kk * ar * br + 2 * u.u13 * hh * ll * ar * cr + 2 * u.u23 * kk * ll * br * cr)
                t = math.exp(-2 * math.pi ** 2 * arg)
            else:
                biso = s.u_iso * EIGHT_PI2
                if biso < 0.005 * (1 - 1e-5):
                    biso = 1.0
                t = math.exp(-biso * stol2)
            result[i] += s.occ * (f0 + fp + 1j * fdp) * t * phase[i, k]
    return [abs(v) for v in result]


def r_factor(ours, ref):
    den = sum(ref)
    if den <= 0:
        return float("nan")
    return sum(abs(abs(a) - b) for a, b in zip(ours, ref)) / den


def first_message(screen):
    for line in screen.split("\n"):
        if "ERROR" in line or "rror" in line or "NOT FOUND" in line or "refused" in line:
            return line.strip()
    lines = [l.strip() for l in screen.split("\n") if l.strip()]
    return lines[-1] if lines else "no output"


def one_file(path, bindir, work):
    """(status, R_cctbx, R_gemmi, detail, reflections, reference |F|)."""
    xs = cctbx_structure(path)
    st = gemmi_structure(path)
    folder = tempfile.mkdtemp(dir=work)
    try:
        shutil.copy(path, os.path.join(folder, "phase.cif"))
        status, screen = run([os.path.join(bindir, "programs/tervaln/tervaln"), "phase.cif"], folder)
        warnings = [l.strip() for l in screen.split("\n") if "=>" in l and "finished normally" not in l and "Press <enter>" not in l]
        pcr = os.path.join(folder, "phase.pcr")
        if status != 0 or not os.path.exists(pcr):
            return "refused", None, None, "tervaln: " + first_message(screen), [], []
        if not simulation_control_file(pcr):
            return "refused", None, None, "the control file has no job or output line", [], []
        status, screen = run([os.path.join(bindir, "refinement/main/ks2k"), "phase"], folder)
        hkl = os.path.join(folder, "phase.hkl")
        if status != 0 or not os.path.exists(hkl):
            return "refused", None, None, "ks2k: " + first_message(screen), [], []
        reflections = ks2k_reflections(hkl)
        dispersion = ks2k_dispersion(os.path.join(folder, "phase.out"))
        thermal = pcr_thermal(pcr)
        indices = [r[0] for r in reflections]
        ours = [r[1] for r in reflections]
        if xs is None and st is None:
            return "unread", None, None, "; ".join(warnings), reflections, []
        r_c = r_g = None
        ref_c = ref_g = None
        if xs is not None:
            try:
                ref_c = reference_cctbx(xs, indices, dispersion, thermal)
                r_c = r_factor(ours, ref_c)
            except Exception as e:  # a structure that cctbx reads but cannot compute
                ref_c = None
        if st is not None:
            try:
                ref_g = reference_gemmi(st, indices, dispersion)
                r_g = r_factor(ours, ref_g)
            except Exception:
                ref_g = None
        best = [r for r in (r_c, r_g) if r is not None and not math.isnan(r)]
        agree = bool(best) and min(best) <= AGREEMENT
        return ("agrees" if agree else "differs"), r_c, r_g, "; ".join(warnings), reflections, ref_c or ref_g or []
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def cif_files(args):
    files = []
    for a in args or [ROOT]:
        if os.path.isdir(a):
            for d, _, names in sorted(os.walk(a)):
                files += [os.path.join(d, n) for n in sorted(names) if n.lower().endswith(".cif")]
        else:
            files.append(a)
    return files


def fmt(r):
    return "-" if r is None else "%.5f" % r


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True, help="the build folder (build/release)")
    p.add_argument("--out")
    p.add_argument("--pin")
    p.add_argument("cifs", nargs="*")
    a = p.parse_args()
    a.bin = os.path.abspath(a.bin)
    work = tempfile.mkdtemp(prefix="corpus_sf_")
    out = open(a.out, "w") if a.out else sys.stdout
    counts = {}
    try:
        files = cif_files(a.cifs) if (a.cifs or not a.pin) else []
        for path in files:
            status, r_c, r_g, detail, _, _ = one_file(path, a.bin, work)
            counts[status] = counts.get(status, 0) + 1
            name = os.path.relpath(path, ROOT) if path.startswith(ROOT) else path
            out.write("%s|%s|%s|%s|%s\n" % (name, status, fmt(r_c), fmt(r_g), detail))
            out.flush()
        if files:
            out.write("# %d files: %s\n" % (len(files), ", ".join("%s %d" % kv for kv in sorted(counts.items()))))
        if a.pin:
            pinned = ["# cctbx |F| of the reflections that ks2k lists for each CIF file of this folder",
                      "# (tools/builder_cifs/corpus_structure_factors.py --pin)"]
            for path in cif_files([a.pin]):
                status, r_c, r_g, detail, reflections, ref = one_file(path, a.bin, work)
                name = os.path.basename(path)
                print(name, status, fmt(r_c), fmt(r_g), detail)
                pinned.append("file " + name)
                if status == "refused":
                    pinned.append("refused " + detail)
                    continue
                for (hkl, _), f in zip(reflections, ref):
                    pinned.append("%d %d %d %.4f" % (hkl + (f,)))
            open(os.path.join(a.pin, "cctbx_structure_factors.txt"), "w").write("\n".join(pinned) + "\n")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
