#!/usr/bin/python3
"""Cross-checks of the structure-file readers and the CIF writer with independent readers.

1. Written structures: structures read by our readers (built-in QKD files and every CIF
   of the wild set that reads) are written with our CIF writer; Debian's gemmi and cctbx
   read the written files and must find the same cell, symmetry operators and atoms
   (positions, site occupancies, Uiso and U_ij) that our records hold.
2. Wild CIF files (Debian's pymatgen-test-files and libavogadro-data by default): every
   data block is read by our CIF reader, which must end with a structure or a clear error
   message, never a crash; where it reads one, its cell, atom count, positions and
   operators are compared with gemmi's reading of the same block (the operators of its
   symmetry loop, else of its symbol, as gemmi_reference.py takes them), and the
   differences are listed. Blocks whose own loop is not the group we built are listed as
   loop_differs.

Usage: /usr/bin/python3 tools/format_crosscheck/crosscheck.py [--build DIR] [--cif-dir DIR ...]
The driver is compiled against the static libraries of the build folder (default
build/release; with build/asan the sanitizers check every run).
Needs python3-gemmi and python3-cctbx (installed by hand, not by .ci/install-deps).
"""
import argparse
import math
import os
import pathlib
import subprocess
import sys
import tempfile

import gemmi
from cctbx import sgtbx
from gemmi_reference import block_group_ops
import iotbx.cif

ROOT = pathlib.Path(__file__).resolve().parents[2]
CCTBX_REFUSES = "cctbx refuses the file: "
# Written values without a standard deviation keep 5 decimals (4 when negative).
XYZ_TOL = 6e-5
U_TOL = 6e-5
AREAS = ["formats", "molecules", "atoms", "metrics", "symmetry", "tables", "numerics", "text", "math"]

# Structures of our own, one per kind of symmetry and thermal description.
QKD_STRUCTURES = {
    "monoclinic_aniso": """TITLE monoclinic with anisotropic atoms
CELL 5.4321(3) 6.1234(4) 7.2345(5) 90 101.5(2) 90
SPGR P 21/c
ATOM Fe1 Fe3+ 0 0 0 0.5
ATOM O1 O2- 0.12345(12) 0.25 0.4321(3) 0.6 1.0
U_IJ 0.011 0.012 0.013(1) 0.001 0.002 0.003
ATOM O2 O2- 0.3 0.3 0.3 0.7 0.5
""",
    "hexagonal": """CELL 3.2 3.2 5.2 90 90 120
SPGR P 63/m m c
ATOM Zn Zn 0.33333 0.66667 0.0 0.4
ATOM O O 0.33333 0.66667 0.38 0.5
""",
    "rhombohedral": """CELL 4.9 4.9 13.4 90 90 120
SPGR R -3 c
ATOM Al Al 0 0 0.35 0.3
ATOM O O 0.306 0 0.25 0.4
BETA 0.001 0.001 0.0002 0.0005 0 0
""",
    "cubic_f": """CELL 5.431 5.431 5.431 90 90 90
SPGR F d -3 m
ATOM Si Si 0.125 0.125 0.125 0.45
""",
    "orthorhombic_split": """CELL 5 6 7 90 90 90
SPGR P n m a
ATOM A1 Fe 0.1 0.25 0.2 0.5 0.3
ATOM A2 Mn 0.1 0.25 0.2 0.5 0.2
ATOM O1 O 0.3 0.1 0.4 1.0
""",
    "triclinic": """CELL 5 6 7 80 95 100
SPGR P -1
ATOM C1 C 0.1 0.2 0.3 1.2
ATOM C2 C -0.1 0.5 0.7 1.3
B_IJ 1.0 1.1 1.2 0.1 0.2 0.3
""",
}


def compile_driver(build, work):
    exe = work / "crosscheck_driver"
    libs = [str(build / "library" / a / f"liborvl_{a}.a") for a in AREAS]
    flags = ["-fsanitize=address,undefined"] if "asan" in build.name else []
    cmd = ["g++", "-std=c++20", "-O1", "-fopenmp", *flags, "-I", str(ROOT),
           str(ROOT / "tools/format_crosscheck/crosscheck_driver.cpp"), "-o", str(exe), *libs, *libs]
    subprocess.run(cmd, check=True)
    return exe


def run_driver(exe, *args):
    r = subprocess.run([str(exe), *map(str, args)], capture_output=True, text=True, timeout=120)
    if r.returncode != 0 or "runtime error" in r.stderr or "AddressSanitizer" in r.stderr:
        return None, f"exit {r.returncode}: {r.stderr.strip()[:300]}"
    s = {"ops": [], "atoms": [], "message": ""}
    for line in r.stdout.splitlines():
        key, _, rest = line.partition(" ")
        if key == "status":
            s["status"] = rest
        elif key == "message":
            s["message"] = rest
        elif key == "cell":
            s["cell"] = [float(x) for x in rest.split()]
        elif key == "cellsig":
            s["cellsig"] = [float(x) for x in rest.split()]
        elif key == "group":
            number, mult, hm, hall = rest.split("|")
            s["group"] = (int(number), int(mult), hm, hall)
        elif key == "op":
            s["ops"].append(rest)
        elif key == "atom":
            f = rest.split("|")
            s["atoms"].append({"label": f[0], "chem": f[1], "scat": f[2], "xyz": [float(v) for v in f[3:6]],
                               "occ": float(f[6]), "uiso": float(f[7]), "kind": f[8],
                               "u": [float(v) for v in f[9:15]], "mult": int(f[15]),
                               "sxyz": [float(v) for v in f[16:19]], "suiso": float(f[19]),
                               "su": [float(v) for v in f[20:26]]})
    return s, ""


def op_set(triplets):
    out = set()
    for t in triplets:
        op = gemmi.Op(t.replace(" ", "")).wrap()
        out.add(op.triplet())
    return out


def close(a, b, tol):
    return abs(a - b) <= tol


def compare_cell(cell, ours, tol=1e-4, sigmas=None):
    """A written value is rounded to its standard deviation: it may differ by that much."""
    theirs = [cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma]
    sigmas = sigmas or [0.0] * 6
    return [f"cell {i}: {t} != {o}" for i, (t, o, s) in enumerate(zip(theirs, ours, sigmas))
            if not close(t, o, tol * max(1, abs(o)) + s)]


def normalised(values):
    top = max(values) if values and max(values) > 0 else 1.0
    return [v / top for v in values]


def Nearest(sites, atom, position=lambda s: s.fract):
    """The site of the atom's label nearest to its position (labels may repeat)."""
    candidates = [s for s in sites if s.label == atom["label"]]
    if not candidates:
        return None
    return min(candidates, key=lambda s: sum(abs(position(s)[k] - atom["xyz"][k]) for k in range(3)))


def check_written(name, ours, path):
    """gemmi and cctbx read the CIF we wrote: the same structure as our records."""
    problems = []
    doc = gemmi.cif.read(str(path))
    block = doc.sole_block()
    st = gemmi.make_small_structure_from_block(block)
    problems += compare_cell(st.cell, ours["cell"], sigmas=ours.get("cellsig"))
    written_ops = [v.strip("'\"") for v in block.find_values("_symmetry_equiv_pos_as_xyz")]
    if op_set(written_ops) != op_set(ours["ops"]):
        problems.append("symmetry loop differs from our operators")
    sg = st.find_spacegroup()
    if sg is None:
        # A group built from operators alone may have no symbol: its operators must do.
        if ours["group"][2].lower() != "unknown":
            problems.append(f"gemmi does not know the symbol {st.spacegroup_hm!r}")
    elif op_set([op.triplet() for op in sg.operations()]) != op_set(ours["ops"]):
        problems.append(f"gemmi's group {sg.hm} differs from our operators")
    # Labels may repeat (two species on one site, one species on two): each atom is
    # matched with the site of its label nearest to it.
    occ_ours = normalised([a["occ"] for a in ours["atoms"]])
    occ_gemmi = normalised([s.occ if s is not None else 0 for s in (Nearest(st.sites, a) for a in ours["atoms"])])
    for a, oo, og in zip(ours["atoms"], occ_ours, occ_gemmi):
        s = Nearest(st.sites, a)
        if s is None:
            problems.append(f"atom {a['label']} missing")
            continue
        for k in range(3):
            if not close(s.fract[k], a["xyz"][k], XYZ_TOL + a["sxyz"][k]):
                problems.append(f"atom {a['label']} x{k}: {s.fract[k]} != {a['xyz'][k]}")
        if not close(oo, og, 2e-5):
            problems.append(f"atom {a['label']} occupancy {og} != {oo}")
        if a["kind"] == "aniso":
            u = [s.aniso.u11, s.aniso.u22, s.aniso.u33, s.aniso.u12, s.aniso.u13, s.aniso.u23]
            for k in range(6):
                if not close(u[k], a["u"][k], U_TOL + 1e-4 * abs(a["u"][k]) + a["su"][k]):
                    problems.append(f"atom {a['label']} U{k}: {u[k]} != {a['u'][k]}")
        elif not close(s.u_iso, a["uiso"], U_TOL + 1e-4 * abs(a["uiso"]) + a["suiso"]):
            problems.append(f"atom {a['label']} Uiso {s.u_iso} != {a['uiso']}")

    # cctbx: cell, group and scatterers. cctbx refuses a cell that does not fit the group
    # (a file that gives P -3 with gamma 90 is written as it was read).
    try:
        xs = list(iotbx.cif.reader(file_path=str(path)).build_crystal_structures().values())[0]
    except Exception as e:
        return problems + [f"{CCTBX_REFUSES}{str(e).splitlines()[0][:80]}"]
    uc = xs.unit_cell().parameters()
    if any(not close(t, o, 1e-4 * max(1, abs(o)) + sg) for t, o, sg in zip(uc, ours["cell"], ours["cellsig"])):
        problems.append(f"cctbx cell {uc}")
    ours_group = sgtbx.space_group()
    for t in ours["ops"]:
        ours_group.expand_smx(sgtbx.rt_mx(t.replace(" ", "")))
    if xs.space_group() != ours_group:
        problems.append(f"cctbx group {xs.space_group_info()} differs from our operators")
    scatterers = list(xs.scatterers())
    matched = [Nearest(scatterers, a, lambda sc: sc.site) for a in ours["atoms"]]
    occ_cctbx = normalised([sc.occupancy if sc is not None else 0 for sc in matched])
    for a, oo, oc, sc in zip(ours["atoms"], occ_ours, occ_cctbx, matched):
        if sc is None:
            problems.append(f"cctbx: atom {a['label']} missing")
            continue
        # cctbx moves a site that lies within 0.5 angstrom of a special position onto it.
        shift = xs.unit_cell().distance(sc.site, a["xyz"])
        if shift > 0.5:
            problems.append(f"cctbx: atom {a['label']} site {sc.site}")
        if not close(oo, oc, 2e-5):
            problems.append(f"cctbx: atom {a['label']} occupancy {oc} != {oo}")
        uiso = sc.u_iso_or_equiv(xs.unit_cell())
        expected = sum(a["u"][:3]) / 3 if a["kind"] == "aniso" else a["uiso"]
        if a["kind"] != "aniso" and not close(uiso, expected, U_TOL + 1e-4 * abs(expected) + a["suiso"]):
            problems.append(f"cctbx: atom {a['label']} Uiso {uiso} != {expected}")
    return problems


def our_blocks(doc):
    """Names of the blocks as our reader numbers them: from the first that is not global."""
    names = [b.name for b in doc]
    first = next((i for i, n in enumerate(names) if n.lower() != "global"), 0)
    return list(range(first, len(names)))


def check_wild(exe, path, work, report):
    try:
        doc = gemmi.cif.read(str(path))
    except Exception as e:  # gemmi refuses the file; ours must still end cleanly
        doc = None
        report["gemmi_refused"].append(f"{path.name}: {str(e)[:80]}")
    blocks = our_blocks(doc) if doc is not None else [0]
    for phase, index in enumerate(blocks, start=1):
        ours, failure = run_driver(exe, "read", path, "CIF", phase)
        tag = f"{path.name}#{phase}"
        if ours is None:
            report["crashed"].append(f"{tag}: {failure}")
            continue
        if ours["status"] != "ok":
            (report["refused"] if ours["message"] else report["silent_error"]).append(f"{tag}: {ours['message']}")
            continue
        report["read"] += 1
        if doc is None:
            continue
        try:
            st = gemmi.make_small_structure_from_block(doc[index])
        except Exception:
            continue
        diffs = compare_cell(st.cell, ours["cell"])
        labels = [s.label for s in st.sites]
        if len(labels) != len(ours["atoms"]):
            diffs.append(f"{len(ours['atoms'])} atoms, gemmi {len(labels)}")
        # Atoms of one label are matched in file order ("." reads as NaN in gemmi, as 0 here).
        by_label = {}
        for site in st.sites:
            by_label.setdefault(site.label, []).append(site)
        for a in ours["atoms"]:
            candidates = by_label.get(a["label"], [])
            if not candidates:
                diffs.append(f"atom {a['label']} not in gemmi's list")
                continue
            s = min(candidates, key=lambda c: sum(abs(c.fract[k] - a["xyz"][k]) for k in range(3)
                                                  if not math.isnan(c.fract[k])))
            if any(not math.isnan(s.fract[k]) and not close(s.fract[k], a["xyz"][k], 1e-4) for k in range(3)):
                diffs.append(f"atom {a['label']} position")
        if ours["group"][1] == 0:
            diffs.append(f"no group built from {ours['group'][2]!r}")
        else:
            try:
                theirs = block_group_ops(doc[index], st)
            except (RuntimeError, ValueError):
                theirs = None
            if theirs is None:
                report["gemmi_no_group"].append(tag)
            elif op_set([op.triplet() for op in theirs]) != op_set(ours["ops"]):
                diffs.append(f"{len(ours['ops'])} operators, gemmi {len(theirs)}")
            # The block's own list of operators, when it has one, must be the group we built
            # (a setting lost on the way, such as rhombohedral axes, shows here).
            listed = [v for tag in ("_symmetry_equiv_pos_as_xyz", "_space_group_symop_operation_xyz")
                      for v in doc[index].find_values(tag)]
            try:
                listed_set = op_set([gemmi.cif.as_string(v) for v in listed]) if listed else None
            except (RuntimeError, ValueError):
                listed_set = None
            if listed_set is not None and listed_set != op_set(ours["ops"]):
                report["loop_differs"].append(f"{tag}: the operators of {ours['group'][2]!r} are not those listed")
        report["both"] += 1
        if diffs:
            report["differ"].append(f"{tag}: " + "; ".join(diffs[:4]))
            continue
        report["agree"] += 1
        # What reads cleanly must also write cleanly.
        out = work / f"wild_{report['read']}.cif"
        written, failure = run_driver(exe, "write", path, "CIF", out)
        if written is None:
            report["crashed"].append(f"{tag} (write): {failure}")
            continue
        problems = check_written(tag, written, out) if written["atoms"] else []
        if problems and problems[-1].startswith(CCTBX_REFUSES):
            report["cctbx_refused_written"].append(f"{tag}: " + "; ".join(problems[-1:]))
            problems = problems[:-1]
        (report["written_bad"] if problems else report["written_ok"]).append(f"{tag}: " + "; ".join(problems[:4]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build/release"))
    parser.add_argument("--cif-dir", action="append", default=[])
    args = parser.parse_args()
    cif_dirs = args.cif_dir or [d for d in ("/usr/share/doc/pymatgen-test-files", "/usr/share/avogadro2/crystals")
                                if os.path.isdir(d)]

    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        work = pathlib.Path(tmp)
        exe = compile_driver(pathlib.Path(args.build), work)

        print("== Our structures written as CIF, read by gemmi and cctbx")
        for name, text in QKD_STRUCTURES.items():
            source = work / f"{name}.qkd"
            source.write_text(text)
            out = work / f"{name}.cif"
            ours, failure = run_driver(exe, "write", source, "QKD", out)
            if ours is None or ours["status"] != "ok":
                print(f"  FAIL {name}: {failure or ours['message']}")
                failures += 1
                continue
            problems = check_written(name, ours, out)
            # And back through our own QKD writer and reader.
            again, failure = run_driver(exe, "qkd", out, "CIF", work / f"{name}_again.qkd")
            if again is None or again["status"] != "ok" or len(again["atoms"]) != len(ours["atoms"]):
                problems.append(f"QKD round trip: {failure or again['message']}")
            print(f"  {'ok  ' if not problems else 'FAIL'} {name}" + ("" if not problems else ": " + "; ".join(problems)))
            failures += bool(problems)

        print("== CIF files from the wild")
        report = {k: [] for k in ("crashed", "silent_error", "refused", "differ", "loop_differs", "gemmi_refused",
                                  "gemmi_no_group", "cctbx_refused_written", "written_ok", "written_bad")}
        report["read"] = report["both"] = report["agree"] = 0
        files = sorted(p for d in cif_dirs for p in pathlib.Path(d).rglob("*") if p.suffix.lower() in (".cif", ".mcif"))
        for path in files:
            check_wild(exe, path, work, report)
        print(f"  files {len(files)}, blocks read {report['read']}, refused with a message {len(report['refused'])}")
        print(f"  blocks read by both {report['both']}, agreeing with gemmi {report['agree']}")
        for key in ("crashed", "silent_error", "refused", "differ", "loop_differs", "gemmi_refused", "gemmi_no_group",
                    "cctbx_refused_written", "written_bad"):
            print(f"  -- {key}: {len(report[key])}")
            for line in report[key]:
                print(f"     {line}")
        print(f"  -- written and read back by gemmi and cctbx: {len(report['written_ok'])}")
        failures += len(report["crashed"]) + len(report["silent_error"]) + len(report["written_bad"])

    print("PASS" if failures == 0 else f"FAIL ({failures})")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
