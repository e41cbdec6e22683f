"""Compares two folders written by run_all.sh, accepting numbers that differ by at most one
unit in their last printed digit.

The lines that carry the date, the time or the CPU time are masked as compare.sh masks
them. A line that differs is split into its numbers and the text between them: the text,
its blanks aside, must be the same (so a number that grows by a digit and shifts its
column still matches), and so must the count of numbers; each pair of numbers may differ
by one unit of the last printed digit of the coarser of the two (0.12346 against 0.12345,
1.2E-03 against 1.3E-03, 17 against 16). A digit inside a word (pbso4, Ka1, x+1/2) is text.
Files that are not text (they hold a NUL byte) must be the same byte for byte.

For every file that differs the largest difference is printed, in units of the last digit
and as a value, with its line; the exit status is 0 when every file is within one unit, 1
otherwise, 2 on a wrong call.

With --relative R a number may also differ by R times its size, where that is more than a
unit of its last digit: numbers printed with more digits than the single precision they were
computed in then compare by that precision (R = 1e-5 is a few roundings of single precision).

Usage: compare_digits.py [--relative R] BEFORE AFTER
"""

import os
import re
import sys
from decimal import Decimal, InvalidOperation

# The masks of compare.sh, in its order.
MASKS = [
    (re.compile(r"[0-9]{1,2}[-/][A-Za-z0-9]{2,3}[-/][0-9]{2,4}"), "<date>"),
    (re.compile(r"[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?"), "<time>"),
    (re.compile(r"(CPU([^0-9]*[^0-9 ])?) *[0-9.]+", re.IGNORECASE), r"\1 <cpu>"),
    (re.compile(r" *[0-9.]+ (seconds|minutes)"), r" <cpu> \1"),
    (re.compile(r"(Date|Time)[^a-z]*:.*$"), r"\1: <masked>"),
]

# A number as the program prints it: sign, digits with or without a point, exponent with E
# or D (Fortran's double-precision letter).
NUMBER = re.compile(r"[-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[EeDd][-+]?[0-9]+)?")
BLANKS = re.compile(r"\s+")


def mask(line):
    for pattern, by in MASKS:
        line = pattern.sub(by, line)
    return line


class Number:
    """A printed number: its value and the unit of its last digit, both exact."""

    def __init__(self, text):
        self.text = text
        body = text.lstrip("+-")
        mantissa, exponent = re.split(r"[EeDd]", body)[0], 0
        if len(mantissa) < len(body):
            exponent = int(body[len(mantissa) + 1:])
        decimals = len(mantissa.split(".", 1)[1]) if "." in mantissa else 0
        self.unit = Decimal(1).scaleb(exponent - decimals)
        self.value = Decimal(text.replace("D", "E").replace("d", "e"))


def split_line(line):
    """The text of a line with its numbers taken out (blanks dropped) and its numbers."""
    text, numbers, at = [], [], 0
    for m in NUMBER.finditer(line):
        start = m.start()
        # A digit that follows a letter is part of a word; so is a sign after a letter.
        before = line[start - 1] if start > 0 else " "
        if before.isalpha() or before == "_":
            continue
        try:
            number = Number(m.group())
        except (InvalidOperation, ValueError):
            continue
        text.append(line[at:start])
        numbers.append(number)
        at = m.end()
    text.append(line[at:])
    return [BLANKS.sub("", t) for t in text], numbers


class File_Result:
    def __init__(self, name):
        self.name = name
        self.numbers = 0  # numbers that differ
        self.worst = None  # (units, difference, line, before, after)
        self.fault = None  # why the file does not match, if it does not

    def within(self):
        return self.fault is None and (self.worst is None or self.worst[0] <= 1)


def compare_file(name, path_a, path_b, relative=Decimal(0)):
    result = File_Result(name)
    with open(path_a, "rb") as f:
        a = f.read()
    with open(path_b, "rb") as f:
        b = f.read()
    if a == b:
        return result
    if b"\0" in a or b"\0" in b:
        result.fault = "binary files differ"
        return result
    lines_a = a.decode("latin-1").splitlines()
    lines_b = b.decode("latin-1").splitlines()
    if len(lines_a) != len(lines_b):
        result.fault = "%d lines against %d" % (len(lines_a), len(lines_b))
    for number, (la, lb) in enumerate(zip(lines_a, lines_b), start=1):
        if la == lb:
            continue
        la, lb = mask(la), mask(lb)
        if la == lb:
            continue
        text_a, numbers_a = split_line(la)
        text_b, numbers_b = split_line(lb)
        if text_a != text_b or len(numbers_a) != len(numbers_b):
            if result.fault is None:
                result.fault = "line %d differs in more than its numbers:\n    < %s\n    > %s" % (number, la, lb)
            continue
        for x, y in zip(numbers_a, numbers_b):
            if x.value == y.value:
                continue
            difference = abs(x.value - y.value)
            allowed = max(x.unit, y.unit, relative * max(abs(x.value), abs(y.value)))
            units = difference / allowed
            result.numbers += 1
            if result.worst is None or units > result.worst[0]:
                result.worst = (units, difference, number, x.text, y.text)
    return result


def files_of(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def main(argv):
    relative = Decimal(0)
    if len(argv) == 5 and argv[1] == "--relative":
        try:
            relative = Decimal(argv[2])
        except InvalidOperation:
            sys.stderr.write("compare_digits: --relative takes a number, not %s\n" % argv[2])
            return 2
        argv = argv[:1] + argv[3:]
    if len(argv) != 3 or not os.path.isdir(argv[1]) or not os.path.isdir(argv[2]):
        sys.stderr.write("usage: compare_digits.sh [--relative R] BEFORE AFTER (two folders written by run_all.sh)\n")
        return 2
    before, after = argv[1], argv[2]
    files_a, files_b = files_of(before), files_of(after)
    status = 0
    only_a = sorted(set(files_a) - set(files_b))
    only_b = sorted(set(files_b) - set(files_a))
    for name in only_a:
        print("only in %s: %s" % (before, name))
    for name in only_b:
        print("only in %s: %s" % (after, name))
    if only_a or only_b:
        status = 1
    differing = 0
    for name in files_a:
        if name in only_a:
            continue
        result = compare_file(name, os.path.join(before, name), os.path.join(after, name), relative)
        if result.fault is None and result.worst is None:
            continue
        differing += 1
        verdict = "within" if result.within() else "EXCEEDS"
        if result.worst is not None:
            units, difference, line, x, y = result.worst
            print("%s %s: %d numbers differ, largest %s units of the last digit (%s) at line %d: %s against %s"
                  % (verdict, name, result.numbers, format(units.normalize(), "f"),
                     format(difference.normalize(), "f"), line, x, y))
        if result.fault is not None:
            print("%s %s: %s" % (verdict, name, result.fault))
        if not result.within():
            status = 1
    print("%d files compared, %d differ beyond their masked lines; %s"
          % (len(files_a), differing, "all within one unit of the last digit" if status == 0 else "NOT within"))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
