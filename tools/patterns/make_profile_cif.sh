#!/bin/sh
# Writes library/patterns/tests/data/pbso4_prof.cif: the powder-profile CIF that the
# refinement program's export writes for the bundled PbSO4 example, cut to 2theta <= 30
# (501 points) and refined for one cycle, so that the library's CIF reader is tested on
# the file the suite itself writes.
#   cmake --build --preset release --target ks2k; sh tools/patterns/make_profile_cif.sh
set -eu
cd "$(dirname "$0")/../.."
root=$(pwd)
ks2k=${KS2K:-$root/build/release/refinement/main/ks2k}
[ -x "$ks2k" ] || { echo "make_profile_cif.sh: $ks2k is not built" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/pbso4_xray/pbso4.pcr examples/pbso4_xray/pbso4.dat "$work"
cd "$work"
# Rpa -1 (line 6, field 12) asks for the CIF files; one cycle up to 30 degrees (line 12).
awk 'NR == 6 { $12 = -1; line = ""; for (i = 1; i <= NF; i++) line = line sprintf("%4s", $i); print line; next }
     NR == 12 { $1 = 1; $9 = "30.0000"; print " " $0; next } { print }' pbso4.pcr > p && mv p pbso4.pcr
awk 'NR <= 6 || $1 + 0 <= 30.0' pbso4.dat > d && mv d pbso4.dat
"$ks2k" pbso4 > run.log 2>&1 || { cat run.log >&2; exit 1; }
cp pbso4_prof.cif "$root/library/patterns/tests/data/pbso4_prof.cif"
echo "pbso4_prof.cif: $(grep _pd_proc_number_of_points pbso4_prof.cif)"
