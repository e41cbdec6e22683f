#!/usr/bin/python3
"""Writes the synthetic numors of obtaris's tests and example.

The institute's raw data files are not available, so every instrument gets a few small
numors of made-up counts in the block layout its reader takes (numor, texts, scan integers,
header reals, then per frame its time, monitor and angles and the counts of every cell),
with a calibration file for the powder instruments that have one and a UB-matrix file.

    make_numors.py <repository root>

writes programs/obtaris/tests/data/{numors,calibration}/..., programs/obtaris/tests/data/ubfrom.raf
and examples/obtaris/data/... The counts come from a fixed seed, so the files are the same on
every run. Part of the example's numors are stored compressed only (".Z", with ncompress's
`compress`), as the data base holds them.
"""
import os
import subprocess
import sys

import numpy as np

LINE = 80


def sep(letter):
    return letter * LINE


def head(*values):
    return "".join("%8d" % v for v in values)


def block_r(numor):
    return [sep("R"), head(numor, 0, 1)]


def block_a(text):
    """A text block; a list of texts gives one 80-character data line each."""
    if isinstance(text, list):
        lines = ["%-80s" % t for t in text]
        return [sep("A"), head(LINE * len(lines), 0)] + lines
    lines = [text[i:i + LINE] for i in range(0, max(len(text), 1), LINE)]
    return [sep("A"), head(len(text), 0)] + lines


def block_s(*values):
    return [sep("S"), head(*values)]


def block_f(values):
    out = [sep("F"), head(len(values), 0)]
    for i in range(0, len(values), 5):
        out.append("".join("%16.8f" % v for v in values[i:i + 5]))
    return out


def block_i(values):
    out = [sep("I"), head(len(values), 0)]
    for i in range(0, len(values), 10):
        out.append("".join("%8d" % v for v in values[i:i + 10]))
    return out


def block_j(values):
    out = [sep("J"), head(len(values), 0)]
    for i in range(0, len(values), 8):
        out.append("".join("%10d" % v for v in values[i:i + 8]))
    return out


def a1(code, date, text):
    """Instrument code in characters 1-4, then ten characters of date and the header text."""
    return ("%-4s%-10s%-18s" % (code, date, text))[:32]


def a2(title, scan):
    """A 60-character title with the scan type in characters 73-80."""
    return "%-72s%-8s" % (title[:60], scan)


def scan_integers(principal, angles, frames, pixels, second=2, calc=1):
    v = [0] * 31
    v[1] = second
    v[3] = principal
    v[4] = angles
    v[6] = frames
    v[8] = calc
    v[23] = pixels
    return v


def header_reals(wave, temps, scans=(0.0, 0.0, 0.0), hkl_min=(0, 0, 0), hkl_max=(0, 0, 0), ub=None,
                 angles=(0, 0, 0, 0, 0)):
    v = [0.0] * 50
    v[0:3] = hkl_min
    v[3:8] = angles
    if ub is not None:
        v[8:17] = [x for row in ub for x in row]
    v[17] = wave
    v[21:24] = hkl_max
    v[35:38] = scans
    v[45:48] = temps
    return v


def write(path, lines):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def name(folder, numor):
    return os.path.join(folder, "%06d" % numor)


def peaks(x, centres, height, width):
    y = np.zeros_like(x)
    for c in centres:
        y += height * np.exp(-0.5 * ((x - c) / width) ** 2)
    return y


# -------------------------------------------------------------------------------------------
# Powder instruments
# -------------------------------------------------------------------------------------------
BELSK_CELLS = 200
BELSK_START = 10.0  # degrees; numors below 102577 have a cell step of 0.2 degrees


def belsk_numor(rng, numor, monitor, time_s, temperature, cells=BELSK_CELLS, title="Synthetic Belsk sample"):
    """K3R layout 2: the monitor, the time and the start angle lead the counts of I 2."""
    x = BELSK_START + 0.2 * np.arange(cells)
    rate = (30.0 + peaks(x, (18.4, 25.2, 31.0, 40.6), 400.0, 0.35)) * monitor / 100000.0
    counts = rng.poisson(rate).astype(int)
    lines = block_r(numor)
    lines += block_a(a1("K3R", "2026-12-01", "synthetic data"))
    lines += block_a(title)
    lines += block_s(1, 2, 3, 4, 0, 6)
    lines += block_f(header_reals(2.52, (temperature + 0.5, temperature + 0.2, temperature)))
    lines += block_i(scan_integers(1, 1, 1, cells))
    lines += block_i([int(monitor), int(round(time_s * 1000)), int(round(BELSK_START * 1000))] + list(counts))
    return lines


def abrel_numor(rng, numor, temperature):
    """K3P: 25 counters moved in frames; each frame holds monitor, time, angle and the counts."""
    counters, frames = 25, 12
    lines = block_r(numor)
    lines += block_a(a1("K3P", "2026-12-02", "synthetic data"))
    lines += block_a("Synthetic Abrel sample")
    lines += block_s(1, 2, 3, 4, 0, 6)
    lines += block_f(header_reals(1.91, (temperature + 0.5, temperature + 0.2, temperature)))
    lines += block_i(scan_integers(1, 1, frames, counters))
    values = []
    for f in range(frames):
        tth = 150.0 + 0.05 * f
        angles = tth - 6.0 * np.arange(counters)
        rate = 20.0 + peaks(angles, (30.1, 60.25, 90.4, 120.05), 300.0, 0.2)
        values += [50000, 30000, int(round(tth * 1000))] + list(rng.poisson(rate).astype(int))
    lines += block_i(values)
    return lines


CADRO_TUBES, CADRO_CELLS = 128, 128


def cadro_numor(rng, numor, temperature, frames=2, start=160.0, step=0.05):
    """K5R frames: per frame time (ms), monitor, total counts and the detector two-theta
    (millidegrees), then the 16384 counts, tube after tube, every second tube from its top."""
    lines = block_r(numor)
    lines += block_a(a1("K5R", "2026-12-03", "synthetic data"))
    lines += block_a(a2("Synthetic Cadro sample", "2theta"))
    lines += block_s(1, 2, 3, 4, 0, 6)
    lines += block_f(header_reals(1.594, (temperature + 0.5, temperature + 0.2, temperature), (start, step, 0.0)))
    lines += block_i(scan_integers(1, 1, frames, CADRO_TUBES * CADRO_CELLS))
    height = np.arange(1, CADRO_CELLS + 1)
    profile = 1.0 - 0.3 * ((height - 64.5) / 64.0) ** 2
    for f in range(frames):
        tth = start + step * f
        tube_angle = tth - 1.25 * np.arange(CADRO_TUBES)
        rate = 2.0 + peaks(tube_angle, (28.3, 47.0, 56.1, 88.7, 121.4), 40.0, 0.15)
        image = rng.poisson(np.outer(rate, profile)).astype(int)  # [tube][cell]
        counts = []
        for t in range(CADRO_TUBES):
            column = image[t] if t % 2 == 0 else image[t][::-1]
            counts += list(column)
        monitor = 20000 + 10 * f
        lines += block_f([1000.0 * 30.0, float(monitor), float(sum(counts)), tth * 1000.0])
        lines += block_i(counts)
    return lines


def eskor_numor(rng, numor, temperature):
    """K8: nine banks of 64 cells; monitor, time, wavelength and angles in F 1, temperatures in F 2."""
    f1 = [0.0] * 39
    f1[0] = 200000.0
    f1[1] = 600.0
    f1[4] = 0.5
    f1[10] = 1.5
    f1[11] = 1.5
    lines = block_r(numor)
    lines += block_a(a1("K8", "2026-12-04", "synthetic liquid"))
    lines += block_a("Title   : Synthetic Eskor liquid   Subtitle : none")
    lines += block_s(1, 2, 3, 4, 0, 6)
    lines += block_f(f1)
    lines += block_f([temperature, temperature + 0.2, temperature + 0.5])
    for b in range(9):
        x = 1.5 + 15.0 * b + 0.125 * np.arange(64)
        rate = 500.0 + peaks(x, (20.0, 45.0, 80.0, 110.0), 800.0, 3.0)
        lines += block_i(list(rng.poisson(rate).astype(int)))
    return lines


DOVEX_CELLS = 1600


def dovex_numor(rng, numor, temperature, monitor):
    """K74: the long experiment texts, six F blocks and the J block of 1600 cells over 160 degrees."""
    x = 0.1 * np.arange(DOVEX_CELLS)
    rate = (100.0 + peaks(x, (22.0, 36.5, 51.3, 77.8, 102.2), 2000.0, 0.3)) * monitor / 1.0e6
    title = ["Title : synthetic ramp  Local contact : nobody",
             "SAMPLE             : Dovex powder  Experimentalist : synthetic"]
    f5 = [0.0] * 52
    f5[50] = monitor
    f5[51] = 30.0
    lines = block_r(numor)
    lines += block_a(a1("K74", "2026-12-05", "synthetic data"))
    lines += block_a(title)
    lines += block_s(1, 2, 3, 4, 0, 6)
    lines += block_f([0.0, 0.0, 0.0, 2.41])
    lines += block_f([0.0] * 5)
    lines += block_f([0.0] * 5)
    lines += block_f([0.0] * 5)
    lines += block_f(f5)
    lines += block_f([0.0, temperature + 0.5, temperature + 0.2, temperature, 0.0])
    lines += block_j(list(rng.poisson(rate).astype(int)))
    return lines


# -------------------------------------------------------------------------------------------
# Single-crystal instruments
# -------------------------------------------------------------------------------------------
UB = ((0.1512, 0.0104, -0.0113), (-0.0097, 0.1498, 0.0121), (0.0118, -0.0109, 0.1507))


def sxtal_frames(rng, pixels, frames, angles0, step, spot):
    """Frames of an omega scan: time, monitor, counts, then gamma, omega, chi, phi (millidegrees)."""
    out = []
    side = int(round(np.sqrt(pixels))) if spot else 0
    for f in range(frames):
        omega = angles0[1] + step * f
        if spot:
            yy, xx = np.mgrid[0:side, 0:side]
            weight = np.exp(-0.5 * ((f - frames / 2.0) / 1.0) ** 2)
            rate = 1.0 + 200.0 * weight * np.exp(-0.5 * (((xx - side / 2) / 2.0) ** 2 + ((yy - side / 2) / 2.0) ** 2))
            counts = rng.poisson(rate.ravel()).astype(int)
        else:
            counts = rng.poisson(np.full(pixels, 0.01)).astype(int)
        values = [1000.0, 10000.0, float(counts.sum()), angles0[0] * 1000.0, omega * 1000.0, angles0[2] * 1000.0,
                  angles0[3] * 1000.0]
        out.append((values, list(counts)))
    return out


def family_numor(rng, code, label, numor, temperature, hkl_min, hkl_max, frames=5, side=32):
    """K6 and K23 block files: the header, then per frame its F block and its counts."""
    pixels = side * side
    angles0 = (40.0, 20.0, 10.0, 5.0)
    lines = block_r(numor)
    lines += block_a(a1(code, "2026-12-06", "synthetic crystal"))
    lines += block_a(a2("Synthetic %s crystal, omega scan" % label, "omega"))
    lines += block_s(1, 2, 3, 4, 0, 6)
    lines += block_i(scan_integers(2, 4, frames, pixels))
    lines += block_f(header_reals(1.18, (temperature + 0.5, temperature + 0.2, temperature), (angles0[1], 0.1, 0.0),
                                  hkl_min, hkl_max, UB, (angles0[3], angles0[2], angles0[1], angles0[0], 0.0)))
    for values, counts in sxtal_frames(rng, pixels, frames, angles0, 0.1, True):
        lines += block_f(values)
        lines += block_i(counts)
    return lines


def istrel_numor(rng, numor, temperature, frames=2, horizontal=640, vertical=256):
    """K28 frame file: the header blocks, then frames that each start with an S separator."""
    pixels = horizontal * vertical
    angles0 = (60.0, 30.0, 0.0, 0.0)
    lines = block_r(numor)
    lines += block_a(a1("K28", "2026-12-07", "synthetic crystal"))
    lines += block_a(a2("Synthetic Istrel crystal, omega scan", "omega"))
    lines += block_i(scan_integers(2, 4, frames, pixels))
    lines += block_f(header_reals(1.45, (temperature + 0.5, temperature + 0.2, temperature), (angles0[1], 0.1, 0.0),
                                  (-1.0, -1.0, 2.0), (1.0, 1.0, 3.0), UB, (angles0[3], angles0[2], angles0[1],
                                                                           angles0[0], 0.0)))
    for f, (values, counts) in enumerate(sxtal_frames(rng, pixels, frames, angles0, 0.1, False), start=1):
        lines += block_s(f, 0)
        lines += block_f(values)
        lines += block_i(counts)
    return lines


# -------------------------------------------------------------------------------------------
# Calibrations and the UB file
# -------------------------------------------------------------------------------------------
def abrel_calibration():
    positions = [-6.0 * k + 0.01 * (k % 3) for k in range(25)]
    effs = [1.0 + 0.02 * ((k % 5) - 2) for k in range(25)]
    return ["Abrel detector calibration (synthetic)", "  positions, then efficiencies",
            " ".join("%.3f" % p for p in positions), " ".join("%.3f" % e for e in effs)]


def cadro_calibration():
    lines = ["Cadro calibration (synthetic)", "angles"]
    angles = [-1.25 * t + 0.002 * ((t % 7) - 3) for t in range(CADRO_TUBES)]
    for i in range(0, CADRO_TUBES, 6):
        lines.append(" ".join("%.4f" % a for a in angles[i:i + 6]))
    lines.append("zones")
    for m in range(CADRO_TUBES // 2):
        lines.append(" 3 126 131 254")
    lines.append("efficiencies")
    for t in range(CADRO_TUBES):
        e = [0.9 + 0.2 * (((t * 7 + c * 3) % 11) / 10.0) for c in range(CADRO_CELLS)]
        for i in range(0, 126, 6):
            lines.append(" ".join("%.4f" % v for v in e[i:i + 6]))
        lines.append(" ".join("%.4f" % v for v in e[126:128]))
    return lines


def eskor_calibration():
    lines = ["# Eskor calibration (synthetic)", "angles"]
    lines += [" %d  %.3f" % (b + 1, 15.0 * b + 0.02 * b) for b in range(9)]
    lines.append("efficiencies")
    lines.append("# detector point efficiency")
    for b in range(9):
        for c in range(64):
            lines.append(" %d %d %.4f" % (b + 1, c + 1, 1.0 + 0.01 * (((b + c) % 7) - 3)))
    return lines


def dovex_calibration():
    positions = 0.1 * np.arange(DOVEX_CELLS) + 0.001 * (np.arange(DOVEX_CELLS) % 4)
    effs = 1.0 + 0.05 * np.sin(np.arange(DOVEX_CELLS) / 37.0)
    lines = ["Dovex cells (%d) synthetic calibration" % DOVEX_CELLS]
    lines += [" ".join("%.4f" % p for p in positions[i:i + 10]) for i in range(0, DOVEX_CELLS, 10)]
    lines += [" ".join("%.5f" % e for e in effs[i:i + 10]) for i in range(0, DOVEX_CELLS, 10)]
    return lines


def ub_file():
    return [" ".join("%10.6f" % v for v in row) for row in UB] + ["   1.1800"]


# -------------------------------------------------------------------------------------------
BELSK_EXAMPLE = [  # numor, monitor, time (s), sample temperature
    (1001, 100000, 60.0, 10.0), (1002, 105000, 63.0, 10.4), (1003, 98000, 58.8, 11.6),
    (1004, 102000, 61.2, 12.5), (1005, 101000, 60.6, 20.0), (1006, 99000, 59.4, 20.1),
]
EXAMPLE_COMPRESSED = (1002, 1005)


def compress_only(path):
    """Replaces `path` by its compressed copy `path`.Z."""
    with open(path + ".Z", "wb") as out:
        subprocess.run(["compress", "-c", "-f", path], stdout=out, check=True)
    os.remove(path)


def main(root):
    rng = np.random.default_rng(20261229)
    data = os.path.join(root, "programs", "obtaris", "tests", "data")
    numors = os.path.join(data, "numors")
    belsk = os.path.join(numors, "belsk")
    for numor, monitor, time_s, temp in BELSK_EXAMPLE + [(1007, 100500, 60.3, 20.2)]:
        write(name(belsk, numor), belsk_numor(rng, numor, monitor, time_s, temp))
    # A numor cut short inside its counts, and one of another instrument's layout.
    cut = belsk_numor(rng, 1008, 100000, 60.0, 20.3)
    write(name(belsk, 1008), cut[:-5])
    write(name(belsk, 1009), eskor_numor(rng, 1009, 20.4))
    for numor, temp in ((2001, 295.0), (2002, 296.0)):
        write(name(os.path.join(numors, "abrel"), numor), abrel_numor(rng, numor, temp))
    for numor, temp in ((3001, 4.0), (3002, 4.1)):
        write(name(os.path.join(numors, "cadro"), numor), cadro_numor(rng, numor, temp))
    for numor, temp in ((4001, 300.0), (4002, 300.5)):
        write(name(os.path.join(numors, "eskor"), numor), eskor_numor(rng, numor, temp))
    for numor, temp, mon in ((5001, 150.0, 1.0e6), (5002, 152.0, 1.1e6), (5003, 154.0, 0.9e6)):
        write(name(os.path.join(numors, "dovex"), numor), dovex_numor(rng, numor, temp, mon))
    write(name(os.path.join(numors, "fenlo"), 6001),
          family_numor(rng, "K6", "Fenlo", 6001, 20.0, (1.9, -0.1, -0.1), (2.1, 0.1, 0.1)))
    write(name(os.path.join(numors, "fenlo"), 6002),
          family_numor(rng, "K6", "Fenlo", 6002, 20.0, (-0.1, 1.9, -0.1), (0.1, 2.1, 0.1)))
    write(name(os.path.join(numors, "gavro"), 7001),
          family_numor(rng, "K23", "Gavro", 7001, 2.0, (0.9, 0.9, -0.1), (1.1, 1.1, 0.1), frames=3))
    istrel = name(os.path.join(numors, "istrel"), 8001)
    write(istrel, istrel_numor(rng, 8001, 100.0))
    compress_only(istrel)  # 2 frames of 163840 pixels: kept compressed
    calib = os.path.join(data, "calibration")
    write(os.path.join(calib, "abrel.cal"), abrel_calibration())
    write(os.path.join(calib, "cadro.cal"), cadro_calibration())
    write(os.path.join(calib, "eskor.cal"), eskor_calibration())
    write(os.path.join(calib, "dovex.cal"), dovex_calibration())
    write(os.path.join(data, "ubfrom.raf"), ub_file())

    example = os.path.join(root, "examples", "obtaris", "data")
    rng = np.random.default_rng(20261230)
    for numor, monitor, time_s, temp in BELSK_EXAMPLE:
        path = name(example, numor)
        write(path, belsk_numor(rng, numor, monitor, time_s, temp, title="Example Belsk sample"))
        if numor in EXAMPLE_COMPRESSED:
            compress_only(path)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
