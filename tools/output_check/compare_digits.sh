#!/bin/sh
# Compares two folders written by run_all.sh, as compare.sh does, but accepts numbers that
# differ by at most one unit in their last printed digit; prints the largest difference of
# every file that differs. Exits 0 when every file is within, 1 otherwise.
#
# Usage: tools/output_check/compare_digits.sh BEFORE AFTER
exec /usr/bin/python3 "$(dirname "$0")/compare_digits.py" "$@"
