# shellcheck shell=sh
# What the scripts that run programs on an X server share; sourced, not run.

# Whether every argument is an integer: what the X tools print is read as numbers, never run.
numbers() {
  for v; do case $v in '' | *[!0-9-]*) return 1 ;; esac; done
}

# Ends the process $1: TERM, then KILL after 5 s.
stop() {
  kill "$1" 2>/dev/null || return 0
  n=0
  while kill -0 "$1" 2>/dev/null && [ $n -lt 50 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# Whether the server $1 has started, as the command that follows tells: asked every tenth of
# a second while the server lives, for up to 10 s.
started() {
  server=$1
  shift
  n=0
  while ! "$@" && kill -0 "$server" 2>/dev/null && [ $n -lt 100 ]; do
    sleep 0.1
    n=$((n + 1))
  done
  "$@"
}

# The client area of the window $1: its origin on the screen and its size, "X Y W H", as
# xwininfo tells them (xdotool's geometry counts a reparenting window manager's frame twice).
client_area() {
  # Without an id xwininfo waits for a click on the window to tell.
  [ -n "$1" ] || return 0
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}

# The session's own folders, in the caller's folder $tmp: nothing of the desktop around it is
# read or written.
# shellcheck disable=SC2154 # $tmp is the caller's
own_folders() {
  XDG_RUNTIME_DIR="$tmp/run" XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config"
  export XDG_RUNTIME_DIR XDG_CACHE_HOME XDG_CONFIG_HOME
  mkdir -m 700 "$XDG_RUNTIME_DIR"
}

# The servers below write their logs into the caller's folder $tmp, add their processes to
# $servers and call the caller's give_up when they cannot start; stop_servers ends them, the
# last started first.
stop_servers() {
  for server in $servers; do stop "$server"; done
}

# Xvfb on a screen of $1 (1280x800 unless given), as DISPLAY.
# shellcheck disable=SC2154 # $tmp is the caller's
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "${1:-1280x800}x24" -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
  xvfb=$!
  servers="$xvfb $servers"
  # -displayfd: the display's number, written once the server takes connections; one that
  # does not come is told below, under set -e too.
  started "$xvfb" test -s "$tmp/display" || :
  display=$(cat "$tmp/display")
  numbers "$display" || give_up "Xvfb did not start: $(cat "$tmp/xvfb.log")"
  DISPLAY=":$display"
  export DISPLAY
}

# openbox, once it serves the display's requests: it has taken over the windows' placing as soon
# as it names itself to wmctrl, but maps a new window only once its start-up is over, which it
# tells by running the command given to --startup.
start_openbox() {
  openbox --startup "touch '$tmp/openbox-ready'" >"$tmp/openbox.log" 2>&1 &
  wm=$!
  servers="$wm $servers"
  started "$wm" test -e "$tmp/openbox-ready" || give_up "openbox did not start: $(cat "$tmp/openbox.log")"
}
