#!/bin/sh
# Compares two folders written by run_all.sh file by file, with the lines that carry the
# date, the time or the CPU time masked (with the blanks before the CPU time, whose width
# changes with its digits). Prints the files that differ and exits 1 if any does.
#
# Usage: tools/output_check/compare.sh BEFORE AFTER
set -u
a=$1
b=$2
mask() {
  sed -E -e 's/[0-9]{1,2}[-/][A-Za-z0-9]{2,3}[-/][0-9]{2,4}/<date>/g' \
         -e 's/[0-9]{1,2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?/<time>/g' \
         -e 's/(CPU([^0-9]*[^0-9 ])?) *[0-9.]+/\1 <cpu>/Ig' \
         -e 's/ *[0-9.]+ (seconds|minutes)/ <cpu> \1/g' \
         -e 's/(Date|Time)[^a-z]*:.*$/\1: <masked>/' "$1"
}
status=0
(cd "$a" && find . -type f | sort) > /tmp/output_check_a.$$
(cd "$b" && find . -type f | sort) > /tmp/output_check_b.$$
if ! cmp -s /tmp/output_check_a.$$ /tmp/output_check_b.$$; then
  echo "The file lists differ:"
  diff /tmp/output_check_a.$$ /tmp/output_check_b.$$
  status=1
fi
while read -r f; do
  [ -f "$b/$f" ] || continue
  if ! cmp -s "$a/$f" "$b/$f"; then
    mask "$a/$f" > /tmp/output_check_ma.$$
    mask "$b/$f" > /tmp/output_check_mb.$$
    if ! cmp -s /tmp/output_check_ma.$$ /tmp/output_check_mb.$$; then
      echo "differs: $f"
      status=1
    fi
  fi
done < /tmp/output_check_a.$$
rm -f /tmp/output_check_a.$$ /tmp/output_check_b.$$ /tmp/output_check_ma.$$ /tmp/output_check_mb.$$
exit $status
