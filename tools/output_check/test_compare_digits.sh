#!/bin/sh
# Checks compare_digits.sh (and compare.sh on its masks) on small doctored trees made here,
# and, given a folder written by run_all.sh, on that folder against itself and against
# copies with one number of a listing moved by one and by two units of its last digit.
# Prints each case; exits 1 if any fails.
#
# Usage: tools/output_check/test_compare_digits.sh [TREE]
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/test_compare_digits.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0

# expect STATUS WHAT: compares $work/a with $work/b and checks the exit status.
expect() {
  sh "$here/compare_digits.sh" "$work/a" "$work/b" > "$work/log" 2>&1
  got=$?
  if [ "$got" -eq "$1" ]; then
    echo "ok   $2"
  else
    echo "FAIL $2 (status $got, expected $1)"
    sed 's/^/     /' "$work/log"
    failures=$((failures + 1))
  fi
}

# case STATUS WHAT BEFORE AFTER: one file x.out holding BEFORE, then AFTER.
case_of() {
  rm -rf "$work/a" "$work/b"
  mkdir -p "$work/a" "$work/b"
  printf '%b' "$3" > "$work/a/x.out"
  printf '%b' "$4" > "$work/b/x.out"
  expect "$1" "$2"
}

case_of 0 "the same file" " Rp: 12.34  Rwp: 15.67\n" " Rp: 12.34  Rwp: 15.67\n"
case_of 0 "one unit of the last digit" " Rp: 12.34  Rwp: 15.67\n" " Rp: 12.35  Rwp: 15.66\n"
case_of 1 "two units of the last digit" " Rp: 12.34  Rwp: 15.67\n" " Rp: 12.36  Rwp: 15.67\n"
case_of 0 "a number that gains a digit and shifts its column" "   9.9999  1.0\n" "  10.0000  1.0\n"
case_of 0 "exponents, one unit" " 0.12345E-03 1.5D+02\n" " 0.12346E-03 1.6D+02\n"
case_of 1 "exponents, ten units" " 0.12345E-03\n" " 0.12355E-03\n"
case_of 0 "the coarser of two printed forms" " 1.2\n" " 1.25\n"
case_of 1 "beyond the coarser unit" " 1.2\n" " 1.35\n"
case_of 0 "fields run together" " 1.2345-0.2345\n" " 1.2346-0.2344\n"
case_of 0 "negative zero" " -0.000\n" "  0.000\n"
case_of 0 "an integer by one" " => CYCLE No.:  17\n" " => CYCLE No.:  16\n"
case_of 1 "a word" " Rp: 12.34\n" " Rb: 12.34\n"
case_of 1 "a digit inside a word" " pbso4.dat\n" " pbso5.dat\n"
case_of 1 "an overflowed field" " 12345.67\n" " ********\n"
case_of 1 "a number more" " 1.0 2.0\n" " 1.0 2.0 3.0\n"
case_of 1 "a line less" " 1.0\n 2.0\n" " 1.0\n"
case_of 0 "the date and the CPU time" "    Date: 28/12/2026  Time: 00:59:08.443\n CPU Time:  0.658 seconds\n" \
  "    Date: 29/12/2026  Time: 10:01:00.001\n CPU Time:  9.100 seconds\n"
case_of 0 "a CPU time that gains a digit" "  CPU Time:     0.256 seconds\n              0.004 minutes\n" \
  "  CPU Time:    13.087 seconds\n             10.218 minutes\n"
if sh "$here/compare.sh" "$work/a" "$work/b" > "$work/log" 2>&1; then
  echo "ok   compare.sh: a CPU time that gains a digit"
else
  echo "FAIL compare.sh: a CPU time that gains a digit"
  failures=$((failures + 1))
fi
case_of 1 "a binary file" "a\0001" "a\0002"
rm -rf "$work/a" "$work/b"
mkdir -p "$work/a" "$work/b"
echo 1 > "$work/a/x.out"
echo 1 > "$work/a/y.out"
echo 1 > "$work/b/x.out"
expect 1 "a file missing"

if [ $# -ge 1 ]; then
  tree=$1
  rm -rf "$work/a" "$work/b"
  cp -r "$tree" "$work/a"
  cp -r "$tree" "$work/b"
  expect 0 "$tree against itself"
  # The first R-factor line of the first summary that has one (else its first line with a
  # decimal number): its first number moved by one unit and then by two.
  sum=$(cd "$work/a" && grep -l -E '=> Rp: +[0-9]' $(find . -name '*.sum' | sort) | head -1)
  [ -n "$sum" ] || sum=$(cd "$work/a" && find . -name '*.sum' | sort | head -1)
  line=$(grep -n -m1 -E '=> Rp: +[0-9]' "$work/a/$sum" | cut -d: -f1)
  [ -n "$line" ] || line=$(grep -n -m1 -E '[ :][0-9]+\.[0-9]+' "$work/a/$sum" | cut -d: -f1)
  for step in 1 2; do
    /usr/bin/python3 - "$work/a/$sum" "$work/b/$sum" "$line" "$step" <<'PY'
import re, sys
src, dst, line, step = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
lines = open(src, encoding="latin-1").read().split("\n")
def bump(m):
    text = m.group(2)
    decimals = len(text.split(".")[1])
    value = round(float(text) + step * 10 ** -decimals, decimals)
    return m.group(1) + ("%.*f" % (decimals, value)).rjust(len(text))
lines[line - 1] = re.sub(r"([ :])([0-9]+\.[0-9]+)", bump, lines[line - 1], count=1)
open(dst, "w", encoding="latin-1").write("\n".join(lines))
PY
    if [ "$step" -eq 1 ]; then expect 0 "$sum line $line moved by one unit"; else expect 1 "$sum line $line moved by two units"; fi
  done
fi
[ "$failures" -eq 0 ] && echo "all cases pass" || echo "$failures cases fail"
[ "$failures" -eq 0 ]
