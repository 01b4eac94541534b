#!/bin/sh
# The built game as a process, as a person or a session starts it.
#   program_tests.sh no-display GAME    with no display: one clear line and exit status 1
#   program_tests.sh exit GAME          under Xvfb and a window manager: opens at its designed
#                                       place, keeps it when maximised, and closed by its exit
#                                       button or the close box, idle or mid-race, exits with 0
#   program_tests.sh wayland GAME ID    under a Wayland compositor: draws, races, refuses a
#                                       maximise without dying, exits with 0; its app id is ID
#   program_tests.sh messages GAME BARE Qt's start-up messages, as a bare Qt program prints them
set -u
what="$1"
game="$2"
fail=0
say() { echo "$*"; }
bad() { echo "FAIL: $*"; fail=1; }

no_display() {
  # $1: how, $2: the line expected on stderr, $3...: the environment; expects exit status 1.
  how="$1" expect="$2"
  shift 2
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@" "$game" 2>&1 >/dev/null)
  status=$?
  [ "$err" = "$expect" ] || bad "$how: stderr is '$err', not '$expect'"
  [ "$status" -eq 1 ] || bad "$how: exit status $status, not 1"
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

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
  xvfb=$!
  n=0
  while [ ! -s "$tmp/display" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  DISPLAY=":$(cat "$tmp/display")"
  export DISPLAY
}

# Whether the 48 x 48 square at $1,$2 on the screen holds black: a runner at rest there.
runner_at() {
  darkest=$(import -window root -crop 48x48+"$1"+"$2" -format '%[fx:minima]' info:)
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.5) }'
}

exits() {
  # Each case starts the game, optionally starts a race or maximises the window, closes it,
  # and expects status 0.
  start_xvfb
  openbox >/dev/null 2>&1 &
  wm=$!
  # A window mapped before the window manager is ready may never be managed.
  n=0
  while ! wmctrl -m >/dev/null 2>&1 && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  for how in button-idle button-racing closebox-idle closebox-racing button-maximised; do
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
    # Its client area's origin on the screen and its size, as xwininfo tells them (xdotool's
    # geometry counts a reparenting window manager's frame twice).
    geometry() { xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print "X=" x " Y=" y " W=" w " H=" h}'; }
    before="" now=$(geometry)
    n=0
    while [ "$before" != "$now" ] && [ $n -lt 50 ]; do
      sleep 0.1
      before=$now now=$(geometry)
      n=$((n + 1))
    done
    eval "$now"
    # The frame opened at the designed place: the client's origin less the frame's left and top.
    # shellcheck disable=SC2046
    set -- $(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')
    [ "$((X - $1)),$((Y - $3))" = "192,124" ] ||
      bad "$how: the frame opened at $((X - $1)),$((Y - $3)), not 192,124"
    # The buttons' centres, from the window's client origin.
    click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }
    case "$how" in
      *-racing)
        click 292 420 # Старт/рестарт
        sleep 1.5     # the first steps come a second after the press: mid-race by now
        # Lane 1's starting square holds no black any more: its runner is on its way.
        runner_at $((X + 72)) $((Y + 24)) && bad "$how: the race did not start"
        ;;
      *-maximised)
        # As the title bar's button or a double-click asks: refused, the window keeps its
        # place and size, every time. (A size set at once raced openbox's answer and lost now
        # and then, never on the first try: the window was left at the maximised place.)
        for time in 1 2 3 4 5; do
          wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
          sleep 0.5
          n=0
          while [ "$(geometry)" != "$now" ] && [ $n -lt 30 ]; do sleep 0.1; n=$((n + 1)); done
          [ "$(geometry)" = "$now" ] || { bad "$how: maximised, try $time: from $now to $(geometry)"; break; }
        done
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

wayland() {
  # $1: the application id that the launcher is named by.
  id="$1"
  # weston on its X11 backend, on Xvfb: a real compositor whose output is one X window at 0,0,
  # so that what the screen shows and where xdotool clicks are in the compositor's own pixels.
  start_xvfb
  XDG_RUNTIME_DIR="$tmp/run"
  export XDG_RUNTIME_DIR
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  # A black desktop and no panel: the game's window is all that is not black.
  printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff000000\npanel-position=none\nlocking=false\nanimation=none\nstartup-animation=none\n' >"$tmp/weston.ini"
  weston --backend=x11-backend.so --use-pixman --socket=wl-test --config="$tmp/weston.ini" \
    --width=1280 --height=800 >"$tmp/weston.log" 2>&1 &
  weston=$!
  n=0
  while [ ! -S "$XDG_RUNTIME_DIR/wl-test" ] && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
  # weston moves its pointer by the X pointer's moves, stopping at its output's edges: from the
  # far corner to 0,0 both stand at 0,0, and from then on at the same place.
  xdotool mousemove 1279 799
  xdotool mousemove 0 0
  # WAYLAND_DEBUG: the requests that the game sends, to read its app id and its maximise off.
  # In a sanitizer build, leaks go unchecked here: Qt's Wayland platform keeps its proxies until
  # the end, and so does Mesa's driver, loaded by Qt's EGL set-up, with allocations that no
  # suppression can name once the driver is unloaded at exit. The game's own leaks are checked
  # under X and offscreen.
  env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wl-test WAYLAND_DEBUG=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$game" >"$tmp/out" 2>&1 &
  pid=$!
  # The window's surface, as the box of all that is not black (the pointer's corner aside):
  # width, height, left, top.
  surface() { import -window root png:- | convert - -fill black -draw 'rectangle 0,0 31,31' -trim -format '%w %h %X %Y' info: | tr -d +; }
  box="" n=0
  while [ $n -lt 100 ]; do
    sleep 0.1
    box=$(surface)
    # shellcheck disable=SC2086
    set -- $box 0 0 0 0
    [ "$1" -ge 940 ] && [ "$2" -ge 536 ] && break
    n=$((n + 1))
  done
  # shellcheck disable=SC2086
  set -- $box 0 0 0 0
  W=$1 H=$2 L=$3 T=$4
  if [ "$W" -lt 940 ] || [ "$H" -lt 536 ]; then
    bad "wayland: no window ($box): $(grep -v '^\[' "$tmp/out" | head -n 5)"
  else
    # Qt draws its own title bar above the client area and a 3-pixel border around both.
    X=$((L + 3)) Y=$((T + H - 3 - 536))
    # weston can hold the X pointer back from where it was sent, which would leave --sync waiting
    # for good on a loaded machine: then the click goes where the pointer was sent all the same.
    click() { timeout 5 xdotool mousemove --sync "$1" "$2" click 1 || xdotool mousemove "$1" "$2" click 1; }
    runner_at $((X + 72)) $((Y + 24)) || bad "wayland: no runner drawn at the start of lane 1"
    click $((X + 292)) $((Y + 420)) # Старт/рестарт
    sleep 1.5
    runner_at $((X + 72)) $((Y + 24)) && bad "wayland: the race did not start"
    # Qt's title bar's maximise button, second from the right.
    click $((L + W - 40)) $((T + 15))
    n=0
    while [ "$(surface)" != "$box" ] && [ $n -lt 30 ]; do sleep 0.1; n=$((n + 1)); done
    kill -0 "$pid" 2>/dev/null || bad "wayland: maximised, the game died: $(grep -v '^\[' "$tmp/out")"
    grep -q 'set_maximized()' "$tmp/out" || bad "wayland: the maximise button was not pressed"
    grep -q 'unset_maximized()' "$tmp/out" || bad "wayland: the maximise was not refused"
    [ "$(surface)" = "$box" ] || bad "wayland: maximised, the window went from $box to $(surface)"
    grep -q "set_app_id(\"$id\")" "$tmp/out" ||
      bad "wayland: the app id is not $id: $(grep -o 'set_app_id([^)]*)' "$tmp/out")"
    # Выход. On a loaded machine weston may take the click before it has caught up with the
    # pointer's move: a person clicks again, and so does this, a few times.
    for _ in 1 2 3 4 5; do
      click $((X + 292)) $((Y + 452))
      n=0
      while kill -0 "$pid" 2>/dev/null && [ $n -lt 20 ]; do sleep 0.1; n=$((n + 1)); done
      kill -0 "$pid" 2>/dev/null || break
    done
  fi
  wait_for "$pid" 50
  if [ "$status" = 0 ]; then say "ok: wayland"; else bad "wayland: exit status $status: $(grep -v '^\[' "$tmp/out")"; fi
  kill "$weston" 2>/dev/null
  wait "$weston" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}

messages() {
  # $1: a bare Qt program. Both end after their first frame. A runtime folder that cannot be
  # made draws a warning without a category from Qt while its application is being made.
  # Only their words are compared: a sanitizer build's leak reports stay out of it.
  bare="$1"
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  export ASAN_OPTIONS
  XDG_RUNTIME_DIR=/nonexistent/virdalon QT_QPA_PLATFORM=offscreen "$game" >/dev/null 2>"$tmp/game"
  XDG_RUNTIME_DIR=/nonexistent/virdalon QT_QPA_PLATFORM=offscreen "$bare" >/dev/null 2>"$tmp/bare"
  [ -s "$tmp/bare" ] || bad "messages: the bare program printed nothing"
  cmp -s "$tmp/game" "$tmp/bare" || bad "messages: '$(cat "$tmp/game")', where Qt prints '$(cat "$tmp/bare")'"
  say "ok: messages"
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case "$what" in
  no-display)
    no_display "neither display set" \
      "virdalon: cannot connect to a display (neither WAYLAND_DISPLAY nor DISPLAY is set)"
    no_display "no server at DISPLAY" \
      "virdalon: cannot connect to a display (could not connect to display :987654)" \
      DISPLAY=:987654
    no_display "wayland asked for, WAYLAND_DISPLAY not set" \
      "virdalon: cannot connect to a display (WAYLAND_DISPLAY is not set: Failed to create wl_display (No such file or directory))" \
      QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$tmp"
    no_display "a Wayland session whose compositor is gone, no X" \
      "virdalon: cannot connect to a display (WAYLAND_DISPLAY=wayland-9: Failed to create wl_display (No such file or directory); DISPLAY is not set)" \
      WAYLAND_DISPLAY=wayland-9 XDG_RUNTIME_DIR="$tmp"
    no_display "no such platform" \
      "virdalon: cannot connect to a display (Could not find the Qt platform plugin \"nowhere\")" \
      QT_QPA_PLATFORM=nowhere
    ;;
  exit) exits ;;
  wayland) wayland "$3" ;;
  messages) messages "$3" ;;
  *) echo "usage: $0 no-display|exit|wayland|messages GAME [ID|BARE]" >&2; exit 2 ;;
esac
exit $fail
