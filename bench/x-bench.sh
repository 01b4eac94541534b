#!/bin/sh
# make bench-xvfb: make bench's figures with every window on a real X server, Xvfb with openbox,
# on Qt's xcb platform: each moment's paint then goes to the server as on a desktop, which
# offscreen it does not.
#   x-bench.sh BUILD-FOLDER [bench-virdalon's arguments: --races N, --launches N, ...]
# Prints what bench-virdalon prints; passes or fails nothing. Everything started here ends with
# it; all that the servers write goes into a folder of its own.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/x_session.sh
. "$here/tests/x_session.sh"
build=$(cd "$1" && pwd)
shift
give_up() {
  echo "x-bench: $*" >&2
  exit 1
}
tmp=$(mktemp -d)
servers="" status=0
# The bench's own status, whatever ending the servers returns.
trap 'status=$?; stop_servers || :; rm -rf "$tmp"; exit "$status"' EXIT
trap 'exit 130' INT TERM
own_folders

start_xvfb 1280x800
start_openbox
QT_QPA_PLATFORM=xcb "$build/bench-virdalon" "$@"
