#!/bin/sh
# Runs ks2k on every control file of the bundled examples and of the test fixtures, each in
# a copy of its folder, and keeps everything the run leaves (listings, summaries, profile
# and reflection files, the rewritten control file, the screen output and the exit status)
# under OUT/<case>/. Two such folders are compared by compare.sh, which masks the lines
# that carry the date, the time or the CPU time, or by compare_digits.sh, which also accepts
# numbers that moved by one unit of their last printed digit. A refactoring of the program
# is checked by running this before and after it and comparing.
#
# Usage: tools/output_check/run_all.sh KS2K OUT
set -u
ks2k=$1
out=$2
root=$(cd "$(dirname "$0")/../.." && pwd)
case $ks2k in /*) ;; *) ks2k=$(pwd)/$ks2k ;; esac
export KESTRANE="$root"
rm -rf "$out"
mkdir -p "$out"
find "$root/examples" "$root/refinement" -name '*.pcr' -not -path '*/build/*' | sort | while read -r pcr; do
  dir=$(dirname "$pcr")
  job=$(basename "$pcr" .pcr)
  rel=$(printf '%s' "${dir#$root/}" | tr '/' '_')
  case=$out/${rel}__$job
  mkdir -p "$case"
  # Only the files of the folder itself, not its subfolders.
  find "$dir" -maxdepth 1 -type f -exec cp {} "$case"/ \;
  # Fixtures beside the examples' true models take the example's data; fixtures named
  # <data>_<variant> take the data file <data>.dat of their folder.
  for ex in "$root"/examples/*/; do
    case $job in "$(basename "$ex")"_*) find "$ex" -maxdepth 1 -type f -not -name '*.pcr' -exec cp {} "$case"/ \; ;; esac
  done
  data=""
  if [ ! -f "$case/$job.dat" ]; then
    for d in "$case"/*.dat; do
      [ -f "$d" ] || continue
      b=$(basename "$d" .dat)
      case $job in "$b"_*) data=$b ;; esac
    done
    # Otherwise the folder's only data file, if it has one.
    if [ -z "$data" ] && [ "$(ls "$case"/*.dat 2>/dev/null | wc -l)" -eq 1 ]; then
      data=$(basename "$case"/*.dat .dat)
    fi
  fi
  (cd "$case" && timeout 300 "$ks2k" "$job" $data > "$job.screen" 2>&1 < /dev/null; echo $? > "$job.status")
done
