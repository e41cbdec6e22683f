#!/bin/sh
# Runs ks2k on every bundled example and prints where its results are and the final Rwp
# and chi2 of each (the chi2 of the intensities for a single crystal). The examples are copied first, so that the folders of the source tree
# keep their starting control files.
#
# Usage: examples/run_examples.sh [KS2K [RESULTS_DIR]]
#   KS2K         the program (default: build/release/refinement/main/ks2k)
#   RESULTS_DIR  where the runs are made (default: build/examples)
set -u

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
ks2k=${1:-$root/build/release/refinement/main/ks2k}
results=${2:-$root/build/examples}

if [ ! -x "$ks2k" ]; then
  echo "run_examples.sh: the program $ks2k is not built (cmake --preset release && cmake --build --preset release)" >&2
  exit 2
fi
case $ks2k in
  /*) ;;
  *) ks2k=$(pwd)/$ks2k ;;
esac

status=0
rows=""
first_prf=""
for dir in "$here"/*/; do
  name=$(basename "$dir")
  set -- "$dir"*.pcr
  [ -f "$1" ] || continue
  job=$(basename "$1" .pcr)
  out=$results/$name
  rm -rf "$out"
  mkdir -p "$out"
  cp -R "$dir". "$out"/
  # What the example is: the title of its README.
  what=$(sed -n '1s/^# *//p' "$dir/README.md" 2>/dev/null)
  # Status 3: the run ended normally, but its fit got worse than its start, so the control
  # file was left as it was and the model went to $job.new.
  (cd "$out" && "$ks2k" "$job" > "$job.log" 2>&1)
  rc=$?
  if [ $rc -eq 0 ] || [ $rc -eq 3 ]; then
    # The first R-factor line of the summary is that of the last cycle's pattern.
    line=$(grep -m 1 " => Rp:" "$out/$job.sum" 2>/dev/null)
    if [ -n "$line" ]; then
      rwp=$(printf '%s\n' "$line" | sed -n 's/.*Rwp: *\([^ ]*\).*/\1/p')
      chi2=$(printf '%s\n' "$line" | sed -n 's/.*Chi2: *\([^ ]*\).*/\1/p')
      fit="Rwp ${rwp:-?}  Chi2 ${chi2:-?}"
      [ -n "$first_prf" ] || first_prf="$out/$job.prf"
    else
      # Integrated intensities (single crystal): no profile, the chi2 of the intensities.
      chi2=$(sed -n 's/.*Chi2(Intens): *\([^ ]*\).*/\1/p' "$out/$job.sum" 2>/dev/null | head -n 1)
      # Flipping ratios: the chi2 of the ratios.
      [ -n "$chi2" ] || chi2=$(sed -n 's/.*Chi2(I+\/I-).*= *\([^ ]*\) *$/\1/p' "$out/$job.sum" 2>/dev/null | head -n 1)
      fit="Chi2 ${chi2:-?}"
    fi
    [ $rc -eq 3 ] && fit="$fit (model in $job.new)"
  else
    echo "$name: ks2k failed, see $out/$job.log:" >&2
    tail -n 5 "$out/$job.log" >&2
    fit="FAILED (see $job.log)"
    status=1
  fi
  rows="$rows$(printf '%-30s %-26s %s' "$name" "$fit" "$what")
"
done

# One line per example: its folder under RESULTS_DIR (the listing .out, the summary .sum and,
# for patterns, the profile file .prf, named after the control file), the fit, and what it is.
echo
echo "Results in $results/<example>/ (.out listing, .sum summary, .prf profiles):"
printf '%-30s %-26s %s\n' "example" "fit" "data"
printf '%s' "$rows"
if [ -n "$first_prf" ]; then
  echo
  echo "To see the first fit in the plotting program:"
  echo "  $root/build/release/programs/zorvek/zorvek $first_prf"
fi
exit $status
