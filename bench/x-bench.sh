#!/bin/sh
# make bench-xvfb: make bench's figures with every window on a real X server, Xvfb with openbox,
# on Qt's xcb platform: each moment's paint then goes to the server as on a desktop, which
# offscreen it does not.
#   x-bench.sh BUILD-FOLDER [bench-virdalon's arguments: --races N, --launches N, ...]
# Prints what bench-virdalon prints; passes or fails nothing. Everything started here ends with
# it; all that the servers write goes into a folder of its own.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/fail.sh
. "$here/tests/fail.sh"
# shellcheck source-path=SCRIPTDIR source=../tests/x_session.sh
. "$here/tests/x_session.sh"
[ $# -gt 0 ] || give_up "usage: x-bench.sh BUILD-FOLDER [bench-virdalon's arguments]"
build=$(cd "$1" && pwd) || give_up "no build folder $1"
shift
tmp=$(mktemp -d)
servers="" status=0
# The bench's own status, whatever ending the servers returns.
trap 'status=$?; stop_servers || :; rm -rf "$tmp"; exit "$status"' EXIT
trap 'exit 130' INT TERM
own_folders

start_xvfb 1280x800
start_openbox
QT_QPA_PLATFORM=xcb "$build/bench-virdalon" "$@"
