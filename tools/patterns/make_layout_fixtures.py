#!/usr/bin/env python3
"""Writes the pattern fixtures of library/patterns/tests/data that show one content in the
layouts instruments and other programs write: one XRDML document in several valid XML
layouts (indented, on one line, tags spread over lines, namespace prefixes, CR LF), an XRDML
file of a monochromated beam (no kBeta), plain x-y files whose first line is a point, a CSV
table with a heading line and a UDF file whose values stand in other columns.
Run from anywhere: python3 tools/patterns/make_layout_fixtures.py; then pin xyconv's
reading of them with tools/patterns/pin_xyconv.sh."""
import math
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "library", "patterns", "tests", "data")

START, STEP, N = 10.0, 0.02, 20
COUNTS = [int(100 + 900 * math.exp(-((START + i * STEP - 10.2) / 0.06) ** 2)) for i in range(N)]
END = START + (N - 1) * STEP
NS = "http://www.xrdml.com/XRDMeasurement/1.5"


def write(name, text, newline="\n"):
    with open(os.path.join(DATA, name), "w", newline=newline, encoding="utf-8") as f:
        f.write(text)


def xrdml_tree(kbeta=True, element="intensities"):
    """The document as nested (tag, attributes, children-or-text) tuples."""
    wavelengths = [("kAlpha1", [("unit", "Angstrom")], "1.5405980"),
                   ("kAlpha2", [("unit", "Angstrom")], "1.5444260")]
    if kbeta:
        wavelengths.append(("kBeta", [("unit", "Angstrom")], "1.3922500"))
    wavelengths.append(("ratioKAlpha2KAlpha1", [], "0.5000"))
    points = [("positions", [("axis", "2Theta"), ("unit", "deg")],
               [("startPosition", [], "%.2f" % START), ("endPosition", [], "%.2f" % END)]),
              ("positions", [("axis", "Omega"), ("unit", "deg")],
               [("startPosition", [], "5.00"), ("endPosition", [], "%.2f" % (END / 2))]),
              ("commonCountingTime", [("unit", "seconds")], "1.00"),
              (element, [("unit", "counts")], " ".join(str(c) for c in COUNTS))]
    return ("xrdMeasurements", [("xmlns", NS), ("status", "Completed")],
            [("comment", [], "one scan of the test sample"),
             ("xrdMeasurement", [("measurementType", "Scan"), ("status", "Completed")],
              [("usedWavelength", [("intended", "K-Alpha 1")], wavelengths),
               ("scan", [("appendNumber", "0"), ("mode", "Continuous"), ("scanAxis", "Gonio")],
                [("dataPoints", [], points)])])])


def attrs(a, quote='"', sep=" "):
    return "".join(sep + k + "=" + quote + v + quote for k, v in a)


def indented(node, depth=0, tab="\t"):
    tag, a, body = node
    pad = tab * depth
    if tag == "comment":
        return pad + "<!-- " + body + " -->\n"
    if isinstance(body, str):
        return pad + "<" + tag + attrs(a) + ">" + body + "</" + tag + ">\n"
    return (pad + "<" + tag + attrs(a) + ">\n" + "".join(indented(c, depth + 1, tab) for c in body) +
            pad + "</" + tag + ">\n")


def one_line(node):
    tag, a, body = node
    if tag == "comment":
        return "<!--" + body + "-->"
    if isinstance(body, str):
        return "<" + tag + attrs(a) + ">" + body + "</" + tag + ">"
    return "<" + tag + attrs(a) + ">" + "".join(one_line(c) for c in body) + "</" + tag + ">"


def spread(node):
    """Tags broken over lines, attributes in reverse order with single quotes, values
    with blanks and line ends round them, the intensities over several lines."""
    tag, a, body = node
    if tag == "comment":
        return "<!--\n" + body + "\n-->\n"
    open_tag = "<" + tag + attrs(list(reversed(a)), "'", "\n    ") + "\n>"
    if isinstance(body, str):
        words = body.split(" ")
        text = "\n".join(" ".join(words[i:i + 6]) for i in range(0, len(words), 6))
        return open_tag + "\n  " + text + "\n</" + tag + "\n>\n"
    return open_tag + "\n" + "".join(spread(c) for c in body) + "</" + tag + ">\n"


def prefixed(node, top=True):
    """The same elements in a prefixed namespace."""
    tag, a, body = node
    if tag == "comment":
        return ""
    a = [("xmlns:x", v) if k == "xmlns" else (k, v) for k, v in a]
    if isinstance(body, str):
        return "<x:" + tag + attrs(a) + ">" + body + "</x:" + tag + ">\n"
    return "<x:" + tag + attrs(a) + ">\n" + "".join(prefixed(c, False) for c in body) + "</x:" + tag + ">\n"


HEAD = '<?xml version="1.0" encoding="UTF-8"?>\n'
doc = xrdml_tree()
write("xrdml_layout_indented.xrdml", HEAD + indented(doc))
write("xrdml_layout_one_line.xrdml", HEAD.rstrip("\n") + one_line(doc))
write("xrdml_layout_spread.xrdml", HEAD + spread(doc))
write("xrdml_layout_prefixed.xrdml", HEAD + prefixed(doc))
write("xrdml_layout_crlf.xrdml", "\ufeff" + HEAD + indented(doc, tab="  "), newline="\r\n")
write("xrdml_no_kbeta.xrdml", HEAD + indented(xrdml_tree(kbeta=False)))

# Plain x-y files that begin with their first point: 1,001 points of two columns, and
# 21 points with their standard deviations.
xy = [(10.0 + 0.02 * i, 100 + (i * 37) % 250) for i in range(1001)]
write("xy_no_title.xy", "".join("%.4f %d\n" % p for p in xy))
write("xy_no_title.xye", "".join("  %.4f  %d  %.3f\n" % (x, y, math.sqrt(y)) for x, y in xy[:21]))

# A CSV table with a heading line of column titles.
write("csv_heading_line.csv", "2theta,counts\n" + "".join("%.2f,%d\n" % (START + i * STEP, c) for i, c in enumerate(COUNTS)))

# A UDF file with its values right after the keywords' commas and intensities in columns
# of their own widths.
udf = ["SampleIdent,test sample,/", "Title1,layout,/", "LabdaAlpha1,1.54060,/", "LabdaAlpha2,1.54439,/",
       "RatioAlpha21,0.50000,/", "DataAngleRange,%.4f,%.4f,/" % (START, END), "ScanStepSize,%.3f,/" % STEP,
       "ScanType,CONTINUOUS,/", "RawScan"]
rows = [COUNTS[i:i + 6] for i in range(0, N, 6)]
for k, r in enumerate(rows):
    udf.append(",".join(" " * (k % 3) + str(c) for c in r) + ("/" if k == len(rows) - 1 else ","))
write("udf_free_columns.udf", "\n".join(udf) + "\n")
