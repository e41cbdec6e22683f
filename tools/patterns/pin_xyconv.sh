#!/bin/sh
# Pins the points that xylib's xyconv (Debian's libxy-bin) reads from the DMC and plain XY
# fixtures of library/patterns, as an independent check of the pattern readers: for each
# fixture, library/patterns/tests/data/xyconv/<fixture>.xy holds xyconv's columns.
#   apt-get install -y libxy-bin; sh tools/patterns/pin_xyconv.sh
set -eu
cd "$(dirname "$0")/../.."
data=library/patterns/tests/data
out=$data/xyconv
command -v xyconv >/dev/null 2>&1 || { echo "pin_xyconv.sh: xyconv is not installed (apt-get install libxy-bin)" >&2; exit 2; }
mkdir -p "$out"
# type:fixture pairs; riet7 is xylib's reader of the DMC layout.
for entry in riet7:dmc_sigmas.dat riet7:dmc_plain.dat riet7:dmc_sigmas_crlf.dat text:xy_free.xys text:xy_free_crlf.xys \
             text:xy_two_columns.xy; do
  type=${entry%%:*}
  file=${entry#*:}
  xyconv -t "$type" -s "$data/$file" - | grep -v '^#' > "$out/$file.xy"
  echo "$file: $(wc -l < "$out/$file.xy") points"
done
