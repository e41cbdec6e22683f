#!/bin/sh
# Pins the viewer files that the bundled examples make (ks2k on every example, tavrin on its
# example) under programs/vantorel/tests/data/example_vtl/, named <example>__<file>, for the
# round trip of the viewer's writer and reader. Run once from the source tree after a build;
# the results are committed.
#
# Usage: tools/vantorel/collect_example_vtl.sh [BUILD_DIR]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
out=$root/programs/vantorel/tests/data/example_vtl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$root/examples/run_examples.sh" "$build/refinement/main/ks2k" "$work/ks2k" > "$work/ks2k.log"
mkdir -p "$work/tavrin"
cp "$root/examples/tavrin/"* "$work/tavrin/"
(cd "$work/tavrin" && "$build/programs/tavrin/tavrin" sns.qkd > tavrin.log 2>&1 < /dev/null)
rm -f "$out"/*.vtl
for f in "$work"/ks2k/*/*.vtl "$work"/tavrin/*.vtl; do
  [ -f "$f" ] || continue
  example=$(basename "$(dirname "$f")")
  cp "$f" "$out/${example}__$(basename "$f")"
done
ls "$out"
