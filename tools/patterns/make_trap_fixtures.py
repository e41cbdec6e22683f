#!/usr/bin/env python3
"""Writes the pattern fixtures of the layouts that a reading line by line gets wrong, in the
formats xylib's xyconv also reads: comment lines among the points, blank lines among them, a
heading whose count of points the data do not give (or no count at all), UDF counts outside
fields of eight columns, and for the powder CIF the layouts of CIF (a data name in a comment or
a text field, items on one line, the loop on one line or without a blank line after its names).

The fixtures go to library/patterns/tests/data (their xyconv readings are pinned by
tools/patterns/pin_xyconv.sh), and those of the layouts the refinement program reads (UXD,
csv, UDF, its x-y layout with a heading of six lines) to refinement/pattern_input/tests/data too,
whose tests run xyconv on them. Run from anywhere: python3 tools/patterns/make_trap_fixtures.py"""
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
LIBRARY = os.path.join(ROOT, "library", "patterns", "tests", "data")
REFINEMENT = os.path.join(ROOT, "refinement", "pattern_input", "tests", "data")

COUNTS = [100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 210]


def uxd(count_line, rows):
    head = ["; Socabim UXD test scan", "_FILEVERSION=1", "_WL1=1.540600", "; (Data for Range number 1)",
            "_DRIVE=COUPLED", "_STEPTIME=2.0", "_STEPSIZE=0.020"] + count_line + ["_START=10.000", "_COUNTS"]
    return "\n".join(head + rows) + "\n"


def row(values):
    return "  " + "  ".join("%d" % v for v in values)


UXD = {
    # A comment between the lines of the data, and one indented.
    "trap_comment.uxd": uxd(["_STEPCOUNT=12"], [row(COUNTS[:4]), "; detector moved", row(COUNTS[4:8]),
                                                "   ; again", row(COUNTS[8:])]),
    # The count spelled _STEPCNT, as some writers spell it.
    "trap_stepcnt.uxd": uxd(["_STEPCNT=12"], [row(COUNTS[:6]), row(COUNTS[6:])]),
    # A heading whose count is above the points the data give.
    "trap_count_above.uxd": uxd(["_STEPCOUNT=16"], [row(COUNTS[:6]), row(COUNTS[6:])]),
}

CSV_HEAD = ["[Measurement conditions]", "Title 1,Corundum test scan", "K-Alpha1 wavelength,1.54060",
            "K-Alpha2 wavelength,1.54443", "Ratio K-Alpha2/K-Alpha1,0.5", "Data angle range,10.0000,10.0800",
            "Scan step size,0.020"]
CSV_POINTS = ["%.4f,%d" % (10.0 + 0.02 * i, COUNTS[i]) for i in range(5)]
CSV = {
    # No "No. of points" line: the points run to the end of the block.
    "trap_no_count.csv": CSV_HEAD + ["[Scan points]", "Angle,Intensity"] + CSV_POINTS,
    # A blank line among the points.
    "trap_blank_line.csv": CSV_HEAD + ["No. of points,5", "[Scan points]", "Angle,Intensity"] + CSV_POINTS[:2] + [""] +
                           CSV_POINTS[2:],
}

XY_POINTS = ["   %.4f     %.4f" % (10.0 + 0.02 * i, COUNTS[i]) for i in range(6)]
XY = {
    # Comment lines and blank lines among the points of a plain x-y file.
    "trap_comments.xy": ["two columns"] + XY_POINTS[:2] + ["# a comment", ""] + XY_POINTS[2:4] + ["", "! another"] +
                        XY_POINTS[4:],
    # The same points after the six lines of heading of the refinement program's x-y layout.
    "trap_comments_heading.xy": ["# comment %d" % k for k in range(6)] + XY_POINTS[:2] + ["# a comment", ""] +
                                XY_POINTS[2:4] + ["", "! another"] + XY_POINTS[4:],
}

# Blank lines among the intensities of the DMC layout and of a UDF file.
DMC = {
    "trap_blank_line.dmc": ["DMC pattern of LaB6", "lambda 2.4586", "10.0 0.5 29.5"] +
                           ["".join("%8.1f" % (100.0 + 3.0 * (10 * r + k)) for k in range(10)) for r in range(2)] +
                           [""] + ["".join("%8.1f" % (100.0 + 3.0 * (10 * r + k)) for k in range(10)) for r in (2, 3)],
    "trap_blank_line.udf": ["SampleIdent,Corundum test scan ,/", "Title1,test ,/", "LabdaAlpha1,          1.54060,/",
                            "LabdaAlpha2,          1.54439,/", "RatioAlpha21,0.50000,/",
                            "DataAngleRange,10.0000,10.2000,/", "ScanStepSize,0.020,/", "ScanType,CONTINUOUS,/",
                            "RawScan", "     100,     107,     114,     121,     128,     135,     142,     149,", "",
                            "     156,     163,     170/"],
}

# Counts of a UDF file not in fields of eight columns, the last one touching the closing "/",
# as other writers than the instrument's software space them.
UDF = {
    "trap_free_columns.udf": ["SampleIdent,Corundum test scan ,/", "Title1,test ,/", "LabdaAlpha1,1.54060,/",
                              "LabdaAlpha2,1.54439,/", "RatioAlpha21,0.50000,/", "DataAngleRange,10.0000,10.2200,/",
                              "ScanStepSize,0.020,/", "ScanType,CONTINUOUS,/", "RawScan",
                              "318,  313,  307,  301,  295,  290,", "  284,  280,  291,  305,  322,  342/"],
}

PD_ROWS = ["     1    10.0000    100(10)      98.0000     90.0000",
           "     2    10.0500    121(11)     125.0000     90.0000",
           "     3    10.1000    400(20)     380.0000     91.0000",
           "     4    10.1500    900(30)     930.0000     91.0000",
           "     5    10.2000    144(12)     150.0000     92.0000",
           "     6    10.2500     81(9)       80.0000     92.0000"]
PD_NAMES = ["_pd_proc_point_id", "_pd_proc_2theta_corrected", "_pd_proc_intensity_total", "_pd_calc_intensity_total",
            "_pd_proc_intensity_bkg_calc"]
PD_HEAD = ["data_small", "_pd_block_id  small_pattern|final", "_diffrn_radiation_probe   x-ray",
           "_pd_meas_scan_method  step", ""]
PD_LOOP = ["loop_"] + PD_NAMES + [""] + PD_ROWS
PD_COUNT = ["_pd_proc_number_of_points      6"]
CIF = {
    # Data names in comments, a comment among the points.
    "cif_trap_comments.cif": ["data_small", "#_pd_proc_number_of_points 99", "# loop_ of nothing",
                              "_pd_block_id  small_pattern|final # the id", "_diffrn_radiation_probe   x-ray",
                              "_pd_meas_scan_method  step", ""] + ["loop_"] + PD_NAMES + [""] + PD_ROWS[:3] +
                             ["# the detector moved here"] + PD_ROWS[3:] + PD_COUNT,
    # A text field that holds a count and a loop.
    "cif_trap_text_field.cif": PD_HEAD + ["_pd_proc_info_data_reduction", ";", "_pd_proc_number_of_points 99", "loop_",
                                          "_pd_proc_2theta_corrected", ";", ""] + PD_LOOP + PD_COUNT,
    # The loop on one line.
    "cif_trap_loop_on_a_line.cif": PD_HEAD + ["loop_ " + " ".join(PD_NAMES) + " " +
                                              " ".join(" ".join(r.split()) for r in PD_ROWS)] + PD_COUNT,
    # The points right after the names, as most programs write them.
    "cif_trap_no_blank_line.cif": PD_HEAD + ["loop_"] + PD_NAMES + PD_ROWS + PD_COUNT,
    # Blank lines among the points.
    "cif_trap_blank_lines.cif": PD_HEAD + ["loop_"] + PD_NAMES + [""] + PD_ROWS[:2] + ["", ""] + PD_ROWS[2:] + PD_COUNT,
    # Two items on one line, and a value on the line after its name.
    "cif_trap_items_on_a_line.cif": ["data_small", "_pd_block_id  small_pattern|final _diffrn_radiation_probe x-ray",
                                     "_pd_meas_scan_method  step", ""] + PD_LOOP + ["_pd_proc_number_of_points", "6"],
}


def write(folder, name, text):
    with open(os.path.join(folder, name), "w", newline="\n") as f:
        f.write(text)


def main():
    for name, text in UXD.items():
        for folder in (LIBRARY, REFINEMENT):
            write(folder, name, text)
    for table in (CSV, XY, CIF, DMC, UDF):
        for name, lines in table.items():
            write(LIBRARY, name, "\n".join(lines) + "\n")
            if table is CSV or table is UDF or name == "trap_comments_heading.xy":
                write(REFINEMENT, name, "\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
