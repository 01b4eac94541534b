# shellcheck shell=sh
# What the scripts that run programs on an X server share; sourced, not run. The servers call
# give_up when they cannot start: tests/fail.sh's, or the sourcing script's own.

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

# Waits up to $1 tenths of a second for the process $pid to end; its status is in $status, or
# "timeout" when it had to be ended.
# shellcheck disable=SC2034 # $status is the caller's
wait_for_exit() {
  n=0
  while kill -0 "$pid" 2>/dev/null && [ $n -lt "$1" ]; do
    sleep 0.1
    n=$((n + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    stop "$pid"
    status=timeout
  else
    wait "$pid"
    status=$?
  fi
  pid=""
}

# The first visible window titled $1, as its id in $window, waited for up to $2 looks a tenth
# of a second apart (or $3 seconds apart: a bench timing the window's coming looks more often)
# while the process $pid lives; false if none came. The title is read from _NET_WM_NAME, which
# is UTF-8 whatever the locale: in the C locale (a bare system's) Qt sets WM_NAME to bytes that
# xdotool's --name cannot convert, and matches nothing that is not ASCII.
wait_for_window() {
  window="" n=0
  while [ -z "$window" ] && kill -0 "$pid" 2>/dev/null && [ $n -lt "$2" ]; do
    sleep "${3:-0.1}"
    for w in $(LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null |
      awk -v title="$1" 'index($0, " \"" title "\": (") { print $1 }'); do
      if xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        window=$(printf '%d' "$w")
        break
      fi
    done
    n=$((n + 1))
  done
  [ -n "$window" ]
}

# The client area of the window $1 once the window manager has framed and placed it: as soon as
# two looks a tenth of a second apart agree, or after 5 s.
settled_area() {
  before="" now=$(client_area "$1") n=0
  while [ "$before" != "$now" ] && [ $n -lt 50 ]; do
    sleep 0.1
    before=$now now=$(client_area "$1")
    n=$((n + 1))
  done
  echo "$now"
}

# The frame's widths around the window $1, "LEFT RIGHT TOP BOTTOM", as the window manager
# tells them.
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ' | tr , ' '
}

# The work area, the screen less the panels' struts: "X Y W H", as the window manager tells it.
work_area() {
  xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ' | cut -d, -f1-4 | tr , ' '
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
# $servers and give up when they cannot start; stop_servers ends them, the last started first.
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

# A panel $1 pixels high along the screen's bottom edge, as a desktop's taskbar stands: a window
# whose strut (_NET_WM_STRUT_PARTIAL) the window manager takes out of the work area. Needs the
# window manager running; returns once the work area is the screen less the panel.
start_panel() {
  read -r screen_w screen_h <<EOF
$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
EOF
  numbers "$1" "$screen_w" "$screen_h" || give_up "no screen to put a panel on: '$screen_w x $screen_h'"
  xmessage -name virdalon-panel -geometry "${screen_w}x$1+0+$((screen_h - $1))" panel \
    >"$tmp/panel.log" 2>&1 &
  panel=$!
  servers="$panel $servers"
  started "$panel" panel_window || give_up "the panel did not start: $(cat "$tmp/panel.log")"
  for w in $(xdotool search --classname virdalon-panel); do
    xprop -id "$w" -f _NET_WM_STRUT_PARTIAL 32c \
      -set _NET_WM_STRUT_PARTIAL "0,0,0,$1,0,0,0,0,0,0,0,$((screen_w - 1))"
  done
  area_height=$((screen_h - $1))
  started "$panel" work_area_height_is "$area_height" ||
    give_up "the panel's strut left the work area at $(work_area)"
}
# Whether the panel's window is there; whether the work area is $1 pixels high.
panel_window() { xdotool search --classname virdalon-panel >/dev/null 2>&1; }
work_area_height_is() {
  read -r _ _ _ h <<EOF
$(work_area)
EOF
  [ "$h" = "$1" ]
}
