#!/bin/sh
# Runs a command on an X server of its own, as "xvfb-run -a" does, for the tests of the
# windows. Xvfb chooses the free display itself and says which (-displayfd), so that tests
# run in parallel never meet on one: xvfb-run -a looks for a free number before it starts
# its server, and two runs that look at once take the same one, the second then failing to
# connect. The command's exit status is the script's.
# Usage: xvfb_run.sh [-a] [-s SERVER-ARGUMENTS] COMMAND [ARGUMENT...]
#   -a   accepted for xvfb-run's sake: the display is always chosen by the server
#   -s   the server's arguments, such as "-screen 0 1280x1024x24" (the default)
set -u
server_args="-screen 0 1280x1024x24"
while [ $# -gt 0 ]; do
  case $1 in
    -a) shift ;;
    -s) [ $# -ge 2 ] || { echo "xvfb_run.sh: -s needs the server's arguments" >&2; exit 2; }
        server_args=$2; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: xvfb_run.sh [-a] [-s SERVER-ARGUMENTS] COMMAND [ARGUMENT...]" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/orvl-xvfb.XXXXXX") || exit 1
xvfb=
stop() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$dir"
}
trap 'stop; exit 129' HUP
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM
mkfifo "$dir/display" || { rm -rf "$dir"; exit 1; }
# shellcheck disable=SC2086 # the server's arguments are words of their own
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$dir/display" 2>"$dir/log" &
xvfb=$!
# The server writes its display number once it takes connections; a server that fails
# closes the pipe without a word.
read -r display < "$dir/display"
if [ -z "${display:-}" ]; then
  echo "xvfb_run.sh: the X server did not start:" >&2
  cat "$dir/log" >&2
  stop
  exit 1
fi
DISPLAY=:$display "$@"
status=$?
stop
exit $status
