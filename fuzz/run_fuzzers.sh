#!/bin/sh
# Builds the fuzz targets with clang and runs each one on its seeds for a while:
#   sh fuzz/run_fuzzers.sh [seconds per target, default 300] [targets...]
# The growing corpora stay in build/fuzz/corpus_<target>; crashes are written to
# build/fuzz/crashes/. CIF files of Debian's pymatgen-test-files, when installed,
# join the CIF seeds; fuzz/regressions (inputs that once stopped a run) joins all.
# Needs Debian's clang with libFuzzer and OpenMP (sh .ci/install-deps installs them). Ends
# with status 1 when a target found a crash or could not run.
set -e
cd "$(dirname "$0")/.."
seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=$*
if ! command -v clang++ >/dev/null 2>&1; then
  echo "run_fuzzers.sh: clang++ is not installed (sh .ci/install-deps installs it)" >&2
  exit 2
fi
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja $launcher >/dev/null
cmake --build build/fuzz -j"$(nproc)"
# By default every target of the build (fuzz/CMakeLists.txt lists them in fuzz_targets.txt).
[ -n "$targets" ] || targets=$(sed 's/^fuzz_//' build/fuzz/fuzz_targets.txt)
mkdir -p build/fuzz/crashes
failed=""
for t in $targets; do
  corpus=build/fuzz/corpus_$t
  mkdir -p "$corpus"
  extra=""
  if [ "$t" = cif ] && [ -d /usr/share/doc/pymatgen-test-files ]; then
    extra=build/fuzz/seeds_pymatgen
    mkdir -p "$extra"
    find /usr/share/doc/pymatgen-test-files -name '*.cif' -size -64k -exec cp {} "$extra" \; 2>/dev/null || true
  fi
  echo "== fuzz_$t for ${seconds}s"
  log=build/fuzz/fuzz_$t.log
  status=0
  build/fuzz/fuzz_$t -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=2048 \
    -artifact_prefix=build/fuzz/crashes/"$t"- -print_final_stats=1 \
    "$corpus" fuzz/seeds/"$t" fuzz/regressions $extra >"$log" 2>&1 || status=$?
  grep -E "^#|Done|ERROR|SUMMARY|stat::" "$log" | tail -5
  [ "$status" -eq 0 ] || failed="$failed $t"
done
if [ -n "$failed" ]; then
  echo "Failed:$failed (logs in build/fuzz/fuzz_<target>.log, inputs in build/fuzz/crashes/)" >&2
  exit 1
fi
