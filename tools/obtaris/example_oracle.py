#!/usr/bin/python3
"""Independent sums of the obtaris example, pinned for its end-to-end test.

Reads the synthetic Belsk numors of examples/obtaris/data straight from their blocks (the
compressed ones through ncompress's `compress -d`), and recomputes with numpy what the
example's three instructions write:

  belsk_sum_0001.xys   all six numors added, normalised to a monitor of 100000
  belsk_time_0001.dat  all six added, normalised to a counting time of 60 s
  belsk_00100N.xys     each numor alone, normalised to a monitor of 100000

The abscissa of cell i (from 0) is the start angle + 0.2 i degrees (numors below 102577);
an intensity is the summed counts times the normalisation factor, its standard deviation the
square root of the summed counts times the same factor.

    example_oracle.py <repository root>   writes programs/obtaris/tests/data/example_sums.txt
"""
import os
import subprocess
import sys

import numpy as np


def numor_text(path):
    if os.path.exists(path):
        with open(path) as f:
            return f.read().splitlines()
    out = subprocess.run(["compress", "-d", "-c", path + ".Z"], check=True, capture_output=True, text=True)
    return out.stdout.splitlines()


def blocks(lines, letter):
    """The values of every block of a letter, in order (I blocks: ten of eight characters a line)."""
    found = []
    i = 0
    while i < len(lines):
        if lines[i][:10] == letter * 10:
            count, texts = int(lines[i + 1][0:8]), int(lines[i + 1][8:16])
            width, per_line = (8, 10) if letter == "I" else (16, 5)
            values = []
            j = i + 2 + texts
            while len(values) < count:
                row = lines[j]
                values += [row[k:k + width] for k in range(0, width * per_line, width) if row[k:k + width].strip()]
                j += 1
            found.append([float(v) for v in values[:count]])
            i = j
        else:
            i += 1
    return found


def read_belsk(path):
    """Monitor, time (s), start angle and counts of a layout-2 K3R numor (I block 2)."""
    second = blocks(numor_text(path), "I")[1]
    return second[0], second[1] / 1000.0, second[2] / 1000.0, np.array(second[3:])


def pattern(numors, norm, by_time):
    monitor = sum(n[0] for n in numors)
    time = sum(n[1] for n in numors)
    counts = np.sum([n[3] for n in numors], axis=0)
    factor = norm / (time if by_time else monitor)
    x = numors[0][2] + 0.2 * np.arange(counts.size)
    return x, counts * factor, np.sqrt(counts) * factor


def main(root):
    data = os.path.join(root, "examples", "obtaris", "data")
    numbers = range(1001, 1007)
    numors = {n: read_belsk(os.path.join(data, "%06d" % n)) for n in numbers}
    outputs = [("belsk_sum_0001.xys", pattern(list(numors.values()), 100000.0, False)),
               ("belsk_time_0001.dat", pattern(list(numors.values()), 60.0, True))]
    outputs += [("belsk_%06d.xys" % n, pattern([numors[n]], 100000.0, False)) for n in numbers]
    target = os.path.join(root, "programs", "obtaris", "tests", "data", "example_sums.txt")
    with open(target, "w") as f:
        f.write("# numpy sums of the obtaris example (tools/obtaris/example_oracle.py): per file, its name,\n")
        f.write("# the number of points, then x, intensity and standard deviation of every point\n")
        for name, (x, y, s) in outputs:
            f.write("%s %d\n" % (name, x.size))
            for a, b, c in zip(x, y, s):
                f.write("%.6f %.6f %.6f\n" % (a, b, c))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
