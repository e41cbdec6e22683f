#!/usr/bin/python3
"""Writes the synthetic powder numors of library/instrument/tests/data.

Each numor is a text of lettered blocks: a separator line of one letter, a
header line of ten I8 fields (number of values or characters, number of text
lines, ...), the text lines, then the data (F: five F16.8 values a line, I:
ten I8 values a line). The values are chosen so that every field a reader
takes has a distinct, recognisable value. The expected record of each file is
written out in library/instrument/tests/test_instrument_powder_numors.cpp.
Run: /usr/bin/python3 tools/instrument/make_numor_fixtures.py
"""
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "library", "instrument", "tests", "data")


def header(*fields):
    return "".join("%8d" % f for f in fields)


def block_r(numor):
    return ["R" * 80, header(numor, 0, 1)]


def block_a(text, text_lines=()):
    lines = ["A" * 80, header(len(text), len(text_lines))] + list(text_lines)
    for i in range(0, len(text), 80):
        lines.append(text[i:i + 80])
    return lines


def block_s():
    return ["S" * 80, header(1, 2, 3, 4, 0, 6)]


def block_f(values, text_lines=()):
    lines = ["F" * 80, header(len(values), len(text_lines))] + list(text_lines)
    for i in range(0, len(values), 5):
        lines.append("".join("%16.8f" % v for v in values[i:i + 5]))
    return lines


def block_i(values):
    lines = ["I" * 80, header(len(values), 0)]
    for i in range(0, len(values), 10):
        lines.append("".join("%8d" % v for v in values[i:i + 10]))
    return lines


def ints(n, **at):  # n values k*100 (k from 1), with chosen ones replaced
    v = [100 * k for k in range(1, n + 1)]
    for k, x in at.items():
        v[int(k[1:]) - 1] = x
    return v


def reals(n, **at):
    v = [0.5 * k for k in range(1, n + 1)]
    for k, x in at.items():
        v[int(k[1:]) - 1] = x
    return v


def conditions():
    return dict(v46=300.0, v47=301.0, v48=302.5, v49=1.25, v50=0.75)


def write(name, blocks):
    with open(os.path.join(OUT, name), "w") as f:
        for b in blocks:
            f.write("\n".join(b) + "\n")


head = "K3P " + "2024-03-12" + "extra field text  "
# K3P: 3 frames of 2 angles and 25 cells; a frame: monitor, time, angles, cells.
k3p_frames = []
for fr in range(3):
    k3p_frames += [1000 + fr, 60000 + 10 * fr, 5000 + 100 * fr, 9999] + [fr * 100 + c for c in range(1, 26)]
write("numor_k3p.dat", [block_r(12345), block_a(head), block_a("K3P test title"), block_s(),
                        block_f(reals(50, v18=2.52, **conditions()), ["labels of the values"]),
                        block_i(ints(31, v4=1, v5=2, v7=3, v24=25)), block_i(k3p_frames)])

# K3R layout 1: one frame, 2 angles, 10 cells.
write("numor_k3r_1.dat", [block_r(102576), block_a("K3R " + "2024-03-13" + "layout one"), block_a("K3R layout 1"),
                          block_s(), block_f(reals(50, v7=4.5, v18=1.28, **conditions())),
                          block_f([30000.0, 2500.0, 777.0, 12000.0, 24000.0]),
                          block_i(ints(31, v4=3, v5=2, v9=7, v24=10)), block_i(list(range(11, 21)))])
# K3R layout 2: I#2 holds monitor, time, start, then 8 cells.
write("numor_k3r_2.dat", [block_r(102577), block_a("K3R " + "2024-03-14" + "layout two"), block_a("K3R layout 2"),
                          block_s(), block_f(reals(50, v18=1.91, **conditions())),
                          block_i(ints(31, v8=42)), block_i([4000, 90000, 12500] + list(range(1, 9)))])
# K3R layout 3: F#1 holds monitor, time, start, conditions; F#2 the 7 cells.
write("numor_k3r_3.dat", [block_r(200000), block_a("K3R " + "2024-03-15" + "layout three"), block_a("K3R layout 3"),
                          block_s(), block_f(reals(50, v1=5000.0, v2=120.0, v3=3.0, v15=10.0, v16=11.0, v17=12.0,
                                                   v18=2.41)),
                          block_f([1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5]), block_i(ints(31, v8=43))])
# K5R: 3 frames of 2 angles and 6 cells; each frame an F block (time, monitor,
# counts, angles) and an I block (cells).
title = ("K5R frames title".ljust(72) + "omega   ")
frames = []
for fr in range(3):
    frames.append(block_f([2000.0 + fr, 500.0 + 10 * fr, 60.0 + fr, 10000.0 + 100 * fr, 20000.0]))
    frames.append(block_i([fr * 10 + c for c in range(1, 7)]))
write("numor_k5r.dat", [block_r(54321), block_a("k5r " + "2024-03-16" + "frames"), block_a(title), block_s(),
                        block_f(reals(50, v18=2.0, v36=5.0, v37=0.05, v38=3.0, **conditions())),
                        block_i(ints(31, v4=2, v5=2, v7=3, v9=1, v24=6))] + frames)


def block_j(values):
    lines = ["J" * 80, header(len(values), 0)]
    for i in range(0, len(values), 8):
        lines.append("".join("%10d" % v for v in values[i:i + 8]))
    return lines


# K8: nine banks of 64 cells; F#1 monitor, time, wavelength, first 2theta, start.
banks = [block_i([1000 * b + c for c in range(1, 65)]) for b in range(1, 10)]
write("numor_k8.dat", [block_r(777), block_a("k8  " + "2024-03-17" + "liquids"),
                       block_a("Title   : Vanadium rod   Subtitle : none"), block_s(),
                       block_f(reals(39, v1=90000.0, v2=600.0, v5=0.7, v11=1.5, v12=1.25)),
                       block_f([293.0, 292.5, 295.0])] + banks)
# K74: one R, two A, one S, six F, one J of 1600 cells. F#1 names its values on
# its text lines 2 and 3 (five names of 16 columns a line).
names = "".join(n.ljust(16) for n in ("Wave 1", "Wave 2", "Wave 3", "Lambda", "Five")) + "\n" + \
    "".join(n.ljust(16) for n in ("Six", "Seven", "Eight", "Nine", "Ten"))
experiment = ["Title : X".ljust(80), "Local contact : somebody".ljust(80),
              ("SAMPLE" + " " * 13 + ": Y").ljust(80), "Experimentalist : someone".ljust(80)]
write("numor_k74.dat", [block_r(424242), block_a("K74 " + "2024-03-18" + "high intensity"),
                        block_a("".join(experiment)), block_s(),
                        block_f(reals(7, v4=2.5), ["labels"] + names.split("\n")),
                        block_f(reals(3)), block_f(reals(3)), block_f(reals(3)),
                        block_f(reals(52, v51=123456.0, v52=300.0)),
                        block_f([0.0, 10.0, 11.0, 12.0, 4.0]), block_j(list(range(1, 1601)))])


# Single-crystal numors: I#1 (value 2 the detector kind, 2 for an area
# detector), F#1 (hkl, angles, UB by rows, wavelength, scan, temperatures),
# then per frame an F block (time in ms, monitor, counts, angles in
# thousandths) and an I block (pixel counts).
def sxtal(name, code, angles, frame_values, scan_type, detector_kind=2):
    f1 = reals(50, v1=1.0, v2=2.0, v3=3.0, v4=10.0, v5=20.0, v6=30.0, v7=40.0, v8=0.0,
               v9=0.11, v10=0.02, v11=-0.03, v12=-0.01, v13=0.12, v14=0.04, v15=0.02, v16=-0.05, v17=0.09,
               v18=1.1, v22=1.0, v23=2.0, v24=5.0, v25=0.0, v26=0.0, v27=0.1, v30=7.5,
               v36=-1.0, v37=0.05, v38=2.0, v39=1000.0, v43=1.5, **conditions())
    frames = []
    for fr in range(2):
        values = [2500.0 + fr, 4000.0 + fr, 99.0 + fr] + [10000.0 * (a + 1) + fr for a in range(frame_values - 3)]
        frames.append(block_f(values))
        frames.append(block_i([100 * (fr + 1) + c for c in range(1, 5)]))
    write(name, [block_r(4711), block_a(code.ljust(4) + "2024-03-19" + "single crystal"),
                 block_a("Sxtal title".ljust(72) + scan_type.ljust(8)), block_s(),
                 block_i(ints(31, v2=detector_kind, v4=3, v5=angles, v7=2, v9=1, v24=4)), block_f(f1)] + frames)


sxtal("numor_k6.dat", "K6", 4, 7, "omega")   # frames of 7 values: a q-scan
sxtal("numor_k23.dat", "K23", 1, 4, "phi")
sxtal("numor_k27.dat", "K27", 3, 6, "omega")


# K28 frame file: the header blocks, then 4 frames of 2 angles and 6 pixels,
# each an S block (its header line, frame number first), an F block (time,
# monitor, counts, angles) and an I block. Frame 3 carries a text line more in
# its S block, so the frames are not all of one length.
def k28_frame(number, extra_text):
    s = ["S" * 80, header(number, len(extra_text))] + list(extra_text)
    f = block_f([1000.0 * number, 500.0 + number, 60.0 + number, 10000.0 + number, 20000.0 + number])
    i = block_i([10 * number + c for c in range(1, 7)])
    return s + f + i


head_blocks = [block_r(28001), block_a("K28 " + "2024-03-20" + "area detector"),
               block_a("K28 frames".ljust(80)), block_i(ints(31, v2=2, v4=2, v5=2, v7=4, v9=1, v24=6)),
               block_f(reals(50, v18=0.84, **conditions()))]
write("numor_k28.dat", head_blocks + [k28_frame(n, ["comment of frame 3"] if n == 3 else []) for n in range(1, 5)])
