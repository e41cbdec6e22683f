#!/bin/sh
# Builds the fuzz targets with clang and runs each one on its seeds for a while:
#   sh fuzz/run_fuzzers.sh [seconds per target, default 300] [targets...]
# The growing corpora stay in build/fuzz/corpus_<target>; crashes are written to
# build/fuzz/crashes/. CIF files of Debian's pymatgen-test-files, when installed,
# join the CIF seeds; fuzz/regressions (inputs that once stopped a run) joins all.
set -e
cd "$(dirname "$0")/.."
# Absolute paths: the control-file target works in a scratch folder of its own.
root=$(pwd)
seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=${*:-"qkd cif shelx pcr molecule magnetic_cif pattern_free pattern_xy pattern_blocks pattern_numor pattern_isis pattern_gsas pattern_uxd pattern_xrdml pattern_udf pattern_csv pattern_jcp control_file"}
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja >/dev/null
cmake --build build/fuzz -j"$(nproc)"
mkdir -p build/fuzz/crashes
for t in $targets; do
  corpus=$root/build/fuzz/corpus_$t
  mkdir -p "$corpus"
  extra=""
  if [ "$t" = cif ] && [ -d /usr/share/doc/pymatgen-test-files ]; then
    extra=$root/build/fuzz/seeds_pymatgen
    mkdir -p "$extra"
    find /usr/share/doc/pymatgen-test-files -name '*.cif' -size -64k -exec cp {} "$extra" \; 2>/dev/null || true
  fi
  echo "== fuzz_$t for ${seconds}s"
  "$root"/build/fuzz/fuzz_$t -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix="$root"/build/fuzz/crashes/"$t"- -print_final_stats=1 \
    "$corpus" "$root"/fuzz/seeds/"$t" "$root"/fuzz/regressions $extra 2>&1 | grep -E "^#|Done|ERROR|SUMMARY|stat::" | tail -5
done
