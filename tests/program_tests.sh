#!/bin/sh
# The built game as a process, as a person or a session starts it.
#   program_tests.sh no-display GAME   with no display: one clear line and exit status 1
#   program_tests.sh exit GAME         closed by its exit button and by the close box, idle and
#                                      mid-race, under Xvfb and a window manager: exit status 0
set -u
what="$1"
game="$2"
fail=0
say() { echo "$*"; }
bad() { echo "FAIL: $*"; fail=1; }

no_display() {
  # $1: how, $2...: the environment; expects exit 1 and stderr starting with the message.
  how="$1" expect="$2"
  shift 2
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$game" 2>&1 >/dev/null)
  status=$?
  case "$err" in
    "$expect"*) ;;
    *) bad "$how: stderr is '$err'" ;;
  esac
  [ "$status" -eq 1 ] || bad "$how: exit status $status, not 1"
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || bad "$how: more than one line: $err"
  say "ok: $how"
}

# Waits up to $2 tenths of a second for process $1 to end; its status is in $status.
wait_for() {
  pid=$1 n=0
  while kill -0 "$pid" 2>/dev/null && [ $n -lt "$2" ]; do
    sleep 0.1
    n=$((n + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -9 "$pid"
    wait "$pid" 2>/dev/null
    status=timeout
  else
    wait "$pid"
    status=$?
  fi
}

exits() {
  # Each case starts the game, optionally starts a race, closes it, and expects status 0.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
  xvfb=$!
  n=0
  while [ ! -s "$tmp/display" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  DISPLAY=":$(cat "$tmp/display")"
  export DISPLAY
  openbox >/dev/null 2>&1 &
  wm=$!
  # A window mapped before the window manager is ready may never be managed.
  n=0
  while ! wmctrl -m >/dev/null 2>&1 && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  for how in button-idle button-racing closebox-idle closebox-racing; do
    QT_QPA_PLATFORM=xcb "$game" >"$tmp/out" 2>&1 &
    pid=$!
    window=""
    n=0
    while [ -z "$window" ] && [ $n -lt 100 ]; do
      sleep 0.1
      window=$(xdotool search --onlyvisible --name "Вирдалон" 2>/dev/null | head -n 1)
      n=$((n + 1))
    done
    [ -n "$window" ] || { bad "$how: no window"; kill -9 "$pid"; continue; }
    # The window manager frames and places a new window: wait until it stands still.
    timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null
    # Its client area's origin on the screen, as xwininfo tells it (xdotool's geometry counts a
    # reparenting window manager's frame twice).
    origin() { xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} END {print "X=" x " Y=" y}'; }
    before="" now=$(origin)
    n=0
    while [ "$before" != "$now" ] && [ $n -lt 50 ]; do
      sleep 0.1
      before=$now now=$(origin)
      n=$((n + 1))
    done
    eval "$now"
    # The buttons' centres, from the window's client origin.
    click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }
    case "$how" in
      *-racing)
        click 292 420 # Старт/рестарт
        sleep 1.5     # the first steps come a second after the press: mid-race by now
        # Lane 1's starting square holds no black any more: its runner is on its way.
        darkest=$(import -window root -crop 48x48+$((X + 72))+$((Y + 24)) -format '%[fx:minima]' info:)
        awk -v d="$darkest" 'BEGIN { exit !(d > 0.5) }' || bad "$how: the race did not start"
        ;;
    esac
    case "$how" in
      button-*) click 292 452 ;; # Выход
      closebox-*) wmctrl -i -c "$window" ;;
    esac
    # A hang guard, generous for sanitizer builds: a clean exit takes a few milliseconds.
    wait_for "$pid" 50
    if [ "$status" = 0 ]; then say "ok: $how"; else bad "$how: exit status $status: $(cat "$tmp/out")"; fi
  done
  kill "$wm" "$xvfb" 2>/dev/null
  wait 2>/dev/null
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$what" in
  no-display)
    no_display "DISPLAY not set" "virdalon: cannot connect to a display (DISPLAY is not set)"
    no_display "no server at DISPLAY" \
      "virdalon: cannot connect to a display (could not connect to display :987654)" \
      DISPLAY=:987654
    no_display "wayland without a compositor" "virdalon: cannot connect to a display (" \
      QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$tmp"
    ;;
  exit) exits ;;
  *) echo "usage: $0 no-display|exit GAME" >&2; exit 2 ;;
esac
exit $fail
