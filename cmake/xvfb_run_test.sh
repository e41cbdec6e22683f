#!/bin/sh
# Starts eight commands at once through an X-server runner (cmake/xvfb_run.sh, or xvfb-run to
# compare) and fails unless each ran, on a display of its own whose server was there.
# Usage: xvfb_run_test.sh RUNNER [ARGUMENT...]
set -u
[ $# -gt 0 ] || { echo "usage: xvfb_run_test.sh RUNNER [ARGUMENT...]" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-run-test.XXXXXX") || exit 1
trap 'rm -rf "$dir"' EXIT
i=0
while [ $i -lt 8 ]; do
  ( "$@" -a -s "-screen 0 320x240x24" \
      sh -c 'test -S "/tmp/.X11-unix/X${DISPLAY#:}" && echo "$DISPLAY"; sleep 2' > "$dir/$i.out" 2> "$dir/$i.err"
    echo $? > "$dir/$i.status" ) &
  i=$((i + 1))
done
wait
status=0
i=0
while [ $i -lt 8 ]; do
  if [ "$(cat "$dir/$i.status")" != 0 ] || [ ! -s "$dir/$i.out" ]; then
    echo "run $i: status $(cat "$dir/$i.status"), display '$(cat "$dir/$i.out")':"
    cat "$dir/$i.err"
    status=1
  fi
  i=$((i + 1))
done
shared=$(cat "$dir"/*.out | sort | uniq -d)
if [ -n "$shared" ]; then
  echo "displays shared by two runs: $shared"
  status=1
fi
[ $status = 0 ] && echo "8 runs, 8 displays: $(cat "$dir"/*.out | sort | tr '\n' ' ')"
exit $status
