#!/bin/sh
# make bench-xvfb: make bench's figures with every window on a real X server, Xvfb with openbox,
# on Qt's xcb platform: each moment's paint then goes to the server as on a desktop, which
# offscreen it does not.
#   x-bench.sh BUILD-FOLDER [bench-virdalon's arguments: --races N, --launches N, ...]
# Prints what bench-virdalon prints; passes or fails nothing.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/x_session.sh
. "$here/tests/x_session.sh"
build=$(cd "$1" && pwd)
shift
tmp=$(mktemp -d)
xvfb="" wm="" status=0
cleanup() {
  [ -z "$wm" ] || stop "$wm"
  [ -z "$xvfb" ] || stop "$xvfb"
  rm -rf "$tmp"
}
# The bench's own status, whatever ending the servers returns.
trap 'status=$?; cleanup || :; exit "$status"' EXIT
trap 'exit 130' INT TERM

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
started "$xvfb" test -s "$tmp/display" || true
display=$(cat "$tmp/display")
numbers "$display" || { echo "x-bench: Xvfb did not start: $(cat "$tmp/xvfb.log")" >&2; exit 1; }
DISPLAY=":$display"
export DISPLAY
openbox --startup "touch '$tmp/openbox-ready'" >"$tmp/openbox.log" 2>&1 &
wm=$!
started "$wm" test -e "$tmp/openbox-ready" ||
  { echo "x-bench: openbox did not start: $(cat "$tmp/openbox.log")" >&2; exit 1; }

QT_QPA_PLATFORM=xcb "$build/bench-virdalon" "$@"
