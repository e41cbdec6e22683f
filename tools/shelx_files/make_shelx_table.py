#!/usr/bin/python3
"""SHELX files as SHELXL and SHELXT write them, and the atoms cctbx (iotbx.shelx of Debian's
python3-cctbx) reads from each, site by site.

    make_shelx_table.py OUT_DIR

Each file holds what those programs write that a reader of the first card of each kind gets
wrong: several FVAR cards (SHELXL writes seven free variables a card), several SFAC cards, the
long SFAC form (an element and its coefficients, a card each, continued with "="), the codes
10 + p (a value held fixed) and +-(10 m + p) (a multiple of free variable m) on coordinates,
occupancies and U values, riding hydrogen atoms, difference-map peaks before and after END, a
fragment between FRAG and FEND (as fragment data bases put into .ins files, for the fit of AFIX 66),
and atom cards that stop before their occupancy or their U.

iotbx refuses a fragment and a short atom card; SHELXL passes over what stands between FRAG and
FEND, and gives a card without its occupancy 11.0 (1, held fixed) and one without its U an
isotropic U of 0.05. The copy iotbx reads is made by these rules of SHELXL: no fragment, the
short cards completed with those values.

iotbx reads neither several SFAC cards nor the long form, and takes no peak amid the atoms in
SHELXL's strict model: it reads a copy of each file with its elements on one short SFAC card,
without its peaks and the lines after END (which hold no atoms). OUT_DIR/iotbx_reference.txt
holds, one line a site:

    FILE|LABEL|ELEMENT|x y z|occupancy as SHELX gives it (of the site)|U, or U11 U22 U33 U12 U13 U23
"""
import io
import os
import re
import sys

from cctbx import adptbx, xray

HEAD = """TITL {title}
CELL 0.71073 {cell}
ZERR 4 0.0012 0.0013 0.0011 0.000 0.004 0.000
LATT {latt}
{symm}"""

# The long form of SFAC as SHELXL writes an element it has no table of: name, a1 b1 .. a4 b4,
# c, f', f", mu, r, wt, continued over two lines.
FE_LONG = ("SFAC FE   11.7695  5.5981  7.3573  0.2650  3.5222 15.3535  2.3045 76.8805 =\n"
           "     1.0369  0.3463  0.8444  0.0000  1.3050 55.8500")

CASES = {
    # SHELXL .res of a refinement: scale and free variables over two FVAR cards, disorder
    # tied to free variables 8 and 9, fixed coordinates, a fixed and a tied U, riding
    # hydrogen atoms, and the peaks after END.
    "shelxl_two_fvar_cards.res": (
        dict(title="disorder in P21/c", cell="7.1234 10.5678 12.3456 90.000 98.765 90.000", latt="1",
             symm="SYMM -X, 0.5+Y, 0.5-Z"),
        """SFAC C H N O
SFAC FE
UNIT 24 32 4 8 2
L.S. 10
PLAN 5
WGHT    0.056700    0.312300
FVAR       0.84521   0.50000   0.50000   0.50000   0.50000   0.50000   0.50000
FVAR       0.70000   0.20000
FE1   5    0.250000    0.250000    0.500000    10.50000    0.01820    0.02010 =
         0.01950   -0.00120    0.00340    0.00080
N1    3    0.312300    0.155400    0.418700    11.00000    0.02130    0.02540 =
         0.02310    0.00110    0.00420   -0.00150
C1    1    0.410200    0.088300    0.377100    81.00000    0.03120
C1'   1    0.420200    0.098300    0.367100   -81.00000    0.03520
C2    1    0.520300    0.012400    0.425600    91.00000    10.02500
C2'   1    0.530300    0.022400    0.435600   -91.00000    0.02800
O1    4    0.198700    0.367800    0.401200    11.00000    0.02640    0.03180 =
         10.02900    0.00310    0.00550    0.00210
H1A   2    0.374500    0.045600    0.318900    81.00000   -1.20000
H1B   2    0.463400    0.155100    0.362300   -81.00000   -1.50000
C3    1    10.500000    0.250000    0.250000    10.50000    21.00000
HKLF 4

REM  disorder in P21/c
REM R1 =  0.0312 for    2456 Fo > 4sig(Fo)  and  0.0398 for all    2901 data
REM    156 parameters refined using      0 restraints

END

WGHT      0.0567      0.3123

REM Highest difference peak  0.412,  deepest hole -0.356,  1-sigma level  0.071
Q1    1   0.3012  0.1987  0.4123  11.00000  0.05    0.41
Q2    1   0.2011  0.3011  0.5112  11.00000  0.05    0.38
Q3    1   0.1543  0.2234  0.3321  11.00000  0.05    0.33
"""),
    # SHELXT .res of a solution: one FVAR, the peaks amid the atoms before END, the elements
    # on two SFAC cards, the second in the long form.
    "shelxt_peaks_before_end.res": (
        dict(title="sample_a.res in Pnma", cell="8.4803 5.3980 6.9540 90.000 90.000 90.000", latt="1",
             symm="SYMM 0.5-X, -Y, 0.5+Z\nSYMM -X, 0.5+Y, -Z\nSYMM 0.5+X, 0.5-Y, 0.5-Z"),
        """SFAC S O
""" + FE_LONG.replace("FE", "BA", 1) + """
UNIT 4 16 4
FVAR 1.00
S1   1  0.06540  0.25000  0.69030  10.50000  0.01100
BA1  3  0.18410  0.25000  0.15800  10.50000  0.01200
O1   2  0.90830  0.25000  0.60510  10.50000  0.01500
O2   2  0.19170  0.25000  0.55210  10.50000  0.01600
O3   2  0.08120  0.02940  0.81400  11.00000  0.01700
Q1   1  0.12340  0.25000  0.41230  10.50000  0.05000  2.34
Q2   1  0.33330  0.12000  0.20000  11.00000  0.05000  1.87
HKLF 4
END
"""),
    # A file whose atoms use more than ten free variables, given over two FVAR cards, with
    # codes on coordinates and U values, and the elements over three short SFAC cards.
    "many_free_variables.ins": (
        dict(title="twelve free variables", cell="10.000 11.000 12.000 90.000 95.000 90.000", latt="-1",
             symm=""),
        """SFAC C
SFAC N O
SFAC CL
UNIT 8 2 4 2
FVAR 1.00000 0.50000 0.60000 0.70000 0.30000 0.40000 0.45000
FVAR 0.55000 0.65000 0.75000 0.85000 0.95000
C1   1  0.10000  0.20000  0.30000  101.00000  0.02000
C2   1  0.15000  0.25000  0.35000  -101.00000  0.02500
N1   2  0.20000  0.30000  0.40000  111.00000  121.00000
O1   3  0.25000  0.35000  0.45000  31.00000   0.03000  0.03100  0.03200 =
        10.00100  -0.00200  0.00300
CL1  4  20.50000  0.40000  -31.00000  11.00000  0.04000
O2   3  10.00000  10.50000  10.00000  10.25000  -51.0000
HKLF 4
END
"""),
    # A fragment of a data base in its own cell (its atoms no atoms of the structure), and
    # atom cards of five words (no occupancy, no U) and of six (no U), one with a free
    # variable, as hand-made and converted files hold them.
    "fragment_and_short_cards.ins": (
        dict(title="fragment and short cards", cell="9.8765 10.1234 11.5678 90.000 104.321 90.000", latt="1",
             symm="SYMM -X, 0.5+Y, 0.5-Z"),
        """SFAC C N O
UNIT 24 4 8
FVAR 1.00000 0.65000
FRAG 17 1.39 1.39 1.0 90 90 90
C1 1 1.2 0.0 0.0
C2 1 0.6 1.039 0.0
C3 1 -0.6 1.039 0.0
C4 1 -1.2 0.0 0.0
C5 1 -0.6 -1.039 0.0
C6 1 0.6 -1.039 0.0
FEND
N1   2  0.234567  0.456789  0.567890
O1   3  0.312300  0.155400  0.418700  21.00000
O2   3  0.412300  0.255400  0.318700  -21.00000
C1   1  0.110200  0.388300  0.477100
C2   1  0.220300  0.312400  0.525600  11.00000  0.03120
C3   1  0.330300  0.222400  0.635600  10.50000
HKLF 4
END
"""),
}

INSTRUCTIONS = {"TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "UNIT", "FVAR", "HKLF", "END", "REM", "L.S.",
                "PLAN", "WGHT", "FRAG", "FEND"}


def shelxl_rules(lines):
    """The lines as SHELXL takes them: nothing between FRAG and FEND, and each atom card of
    five or six words completed with the occupancy 11.0 and the U 0.05 it stops before."""
    out = []
    fragment = False
    for line in lines:
        words = line.split()
        head = words[0].upper() if words else ""
        if head == "FRAG":
            fragment = True
            continue
        if fragment:
            fragment = head != "FEND"
            continue
        if head not in INSTRUCTIONS and len(words) in (5, 6) and re.match(r"^[0-9]+$", words[1]):
            line = line + ("  11.00000" if len(words) == 5 else "") + "  0.05000"
        out.append(line)
    return out


def iotbx_copy(text):
    """The file as iotbx reads it: its SFAC elements on one short card, no peak, nothing
    after END."""
    lines = []
    cards = []
    joined = re.sub(r"=\s*\n", " ", text)
    for line in joined.splitlines():
        words = line.split()
        if words and words[0].upper() == "SFAC":
            if len(words) > 2 and re.match(r"^[-+.0-9]", words[2]):
                cards.append(words[1])
            else:
                cards.extend(words[1:])
            if len(cards) and not any(l.startswith("SFAC") for l in lines):
                lines.append("SFAC")
            continue
        if words and re.match(r"^Q[0-9]", words[0], re.I):
            continue
        lines.append(line)
        if words and words[0].upper() == "END":
            break
    lines = shelxl_rules(lines)
    return "\n".join("SFAC " + " ".join(cards) if l == "SFAC" else l for l in lines) + "\n"


def rows(name, text):
    structure = xray.structure.from_shelx(file=io.StringIO(iotbx_copy(text)))
    general = structure.space_group().order_z()
    sites = structure.site_symmetry_table()
    cell = structure.unit_cell()
    out = []
    for i, s in enumerate(structure.scatterers()):
        occ = s.occupancy * sites.get(i).multiplicity() / general
        if s.flags.use_u_aniso():
            u = " ".join("%.6f" % v for v in adptbx.u_star_as_u_cif(cell, s.u_star))
        else:
            u = "%.6f" % s.u_iso
        out.append("%s|%s|%s|%.6f %.6f %.6f|%.6f|%s" % (name, s.label, s.scattering_type, s.site[0], s.site[1],
                                                       s.site[2], occ, u))
    return out


def main(out):
    os.makedirs(out, exist_ok=True)
    table = ["# tools/shelx_files/make_shelx_table.py (iotbx.shelx): file|label|element|x y z|occupancy|U or U_ij"]
    for name, (head, body) in sorted(CASES.items()):
        text = HEAD.format(**head).rstrip("\n") + "\n" + body
        text = re.sub(r"\n\n+(?=SFAC)", "\n", text)
        with open(os.path.join(out, name), "w") as f:
            f.write(text)
        table += rows(name, text)
    with open(os.path.join(out, "iotbx_reference.txt"), "w") as f:
        f.write("\n".join(table) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
