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
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
