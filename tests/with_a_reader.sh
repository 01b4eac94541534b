#!/bin/sh
# Runs a command as a screen reader's desktop would: on an X server, with a session bus on
# which the accessibility bus runs, and Qt's bridge to it on, as when a reader listens. Qt tells
# what changes only then; offscreen, nothing ever listens.
#   with_a_reader.sh COMMAND [ARGS...]
# Everything started here ends with it; all that it writes goes into a folder of its own.
set -u
# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
tmp=$(mktemp -d)
xvfb="" bus=""
# shellcheck disable=SC2317 # run by the trap
finish() {
  [ -z "$bus" ] || kill "$bus" 2>/dev/null
  [ -z "$xvfb" ] || stop "$xvfb"
  rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 2' HUP INT TERM
give_up() {
  echo "with_a_reader: $*" >&2
  exit 1
}
own_folders

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
started "$xvfb" test -s "$tmp/display" || give_up "Xvfb did not start: $(cat "$tmp/xvfb.log")"
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY

# The session bus ends the accessibility bus it started as it ends itself.
dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$tmp/bus" 5>"$tmp/bus.pid" ||
  give_up "no session bus"
bus=$(cat "$tmp/bus.pid")
DBUS_SESSION_BUS_ADDRESS=$(cat "$tmp/bus")
export DBUS_SESSION_BUS_ADDRESS
# Asked for its address, the accessibility bus starts, as a reader's desktop starts it.
dbus-send --session --print-reply --reply-timeout=10000 --dest=org.a11y.Bus /org/a11y/bus \
  org.a11y.Bus.GetAddress >"$tmp/a11y" 2>&1 || give_up "no accessibility bus: $(cat "$tmp/a11y")"

QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
