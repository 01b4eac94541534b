#!/bin/sh
# Runs a command as a screen reader's desktop would: on an X server, with a session bus on
# which the accessibility bus runs, and Qt's bridge to it on, as when a reader listens. Qt tells
# what changes only then; offscreen, nothing ever listens.
#   with_a_reader.sh COMMAND [ARGS...]
# Everything started here ends with it; all that it writes goes into a folder of its own.
set -u
# shellcheck source-path=SCRIPTDIR source=fail.sh
. "$(dirname "$0")/fail.sh"
# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
tmp=$(mktemp -d)
servers="" bus=""
# shellcheck disable=SC2317 # run by the trap
finish() {
  [ -z "$bus" ] || kill "$bus" 2>/dev/null
  stop_servers
  rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 2' HUP INT TERM
own_folders
start_xvfb 1280x800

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
