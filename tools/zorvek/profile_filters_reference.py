#!/usr/bin/python3
"""Reference values for the plotting program's profile arithmetic and smoothing.

Writes programs/zorvek/tests/data/profile_filters_reference.txt, one "key value value ..."
line per result, from independent implementations:
  - the five-point quadratic filter: scipy.signal.savgol_filter (window 5, order 2),
    interior points; the two points at each end are the input's;
  - the Fourier low-pass filter: the same window of gains applied with numpy.fft to the
    profile padded with zeros to the filter's transform length;
  - sum, average and difference of hand-made profiles with their variances;
  - the sum of three numors of examples/obtaris/data (one of them compressed), counts
    parsed here from the numor files themselves (the last integer block of each).
Run once from the top of the repository: /usr/bin/python3 tools/zorvek/profile_filters_reference.py
"""
import math
import os
import subprocess
import sys

import numpy as np
from scipy.signal import savgol_filter

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "programs", "zorvek", "tests", "data", "profile_filters_reference.txt")


def profile(n):
    """A peak on a sloping background with a fast ripple: no RNG, the same every run."""
    return np.array([50.0 + 0.5 * i + 100.0 * math.exp(-((i - n / 2.0) / 4.0) ** 2) + 10.0 * math.sin(1.7 * i)
                     for i in range(n)], dtype=np.float64)


def fourier_low_pass(y, window):
    n = len(y)
    m = 2
    while m < int(2 * n + 2 * window):
        m *= 2
    big_l = m // 2
    w = np.zeros(big_l)
    w[:n] = y
    spectrum = np.fft.rfft(w)  # k = 0 .. L/2
    gains = np.zeros(big_l // 2 + 1)
    gains[0] = 1.0
    cut = False
    for k in range(1, big_l // 2):
        if cut:
            break
        g = max(0.0, 1.0 - (window * k / m) ** 2)
        gains[k] = g
        if g <= big_l * 1.0e-8:
            cut = True
    gains[big_l // 2] = max(0.0, 1.0 - 0.25 * window * window)
    r = np.fft.irfft(spectrum * gains, big_l)
    out = np.array(y, dtype=np.float64)
    out[1:n - 1] = r[1:n - 1]
    out[0] = out[1]
    out[n - 1] = out[n - 2]
    return out


def numor_counts(path):
    """The counts of a numor: the integers of its last block headed by a line of I's, after
    the monitor, the counting time and the start angle (in thousandths) that lead it."""
    if path.endswith(".Z"):
        text = subprocess.run(["7z", "e", "-y", "-so", path], check=True, capture_output=True).stdout.decode()
    else:
        with open(path) as f:
            text = f.read()
    lines = text.splitlines()
    heads = [i for i, l in enumerate(lines) if l.strip() and set(l.strip()) == {"I"}]
    start = heads[-1]
    count = int(lines[start + 1].split()[0])
    values = []
    for l in lines[start + 2:]:
        values += [int(v) for v in l.split()]
        if len(values) >= count:
            break
    return np.array(values[3:count], dtype=np.float64)


def line(key, values):
    return key + " " + " ".join("%.9g" % v for v in values)


def main():
    out = []
    for n in (40, 100):
        y = profile(n)
        out.append(line("input_%d" % n, y))
        sg = np.array(y)
        sg[2:n - 2] = savgol_filter(y, 5, 2)[2:n - 2]
        out.append(line("savgol5_%d" % n, sg))
        for p in (5, 12):
            out.append(line("fourier_%d_p%d" % (n, p), fourier_low_pass(y, p)))
    # Hand-made profiles on one abscissa: intensities and variances.
    y1, v1 = np.array([1.0, 2.0, 3.0, 4.0]), np.array([1.0, 2.0, 3.0, 4.0])
    y2, v2 = np.array([10.0, 20.0, 30.0, 40.0]), np.array([4.0, 9.0, 16.0, 25.0])
    y3, v3 = np.array([0.5, 0.25, 8.0, 2.0]), np.array([0.25, 0.5, 1.0, 2.0])
    out.append(line("hand_y1", y1)); out.append(line("hand_v1", v1))
    out.append(line("hand_y2", y2)); out.append(line("hand_v2", v2))
    out.append(line("hand_y3", y3)); out.append(line("hand_v3", v3))
    out.append(line("sum_y", y1 + y2 + y3)); out.append(line("sum_v", v1 + v2 + v3))
    out.append(line("average_y", (y1 + y2 + y3) / 3.0)); out.append(line("average_v", (v1 + v2 + v3) / 9.0))
    out.append(line("difference_y", y2 - y1)); out.append(line("difference_v", v2 + v1))
    data = os.path.join(ROOT, "examples", "obtaris", "data")
    total = sum(numor_counts(os.path.join(data, name)) for name in ("001001", "001002.Z", "001003"))
    out.append(line("numor_sum_1001_1003", total))
    with open(OUT, "w") as f:
        f.write("# Produced by tools/zorvek/profile_filters_reference.py (scipy %s, numpy %s)\n"
                % (__import__("scipy").__version__, np.__version__))
        for l in out:
            f.write(l + "\n")
    print("wrote", OUT)


if __name__ == "__main__":
    sys.exit(main())
