#!/bin/sh
# The built game as a process, as a person or a session starts it.
#   program_tests.sh no-display GAME    with no display: one clear line and exit status 1
#   program_tests.sh exit GAME [WxH[,panel=P] CASE...]
#                                       under Xvfb (1280 x 800, or W x H, with a panel P pixels
#                                       high along the bottom if given) and a window manager:
#                                       opens at its designed place, moved just enough to lie in
#                                       the work area, keeps it when maximised, reads in a dark and
#                                       a high-contrast palette, and closed by its exit button or
#                                       the close box, idle or mid-race, exits with 0
#   program_tests.sh wayland GAME ID    under a Wayland compositor: draws, races, refuses a
#                                       maximise without dying, exits with 0; its app id is ID
#   program_tests.sh messages GAME BARE Qt's start-up messages, as a bare Qt program prints them
set -u
what="$1"
game="$2"
contrast="$(dirname "$0")/contrast.sh"
# shellcheck source-path=SCRIPTDIR source=fail.sh
. "$(dirname "$0")/fail.sh"
# shellcheck source-path=SCRIPTDIR source=x_session.sh
. "$(dirname "$0")/x_session.sh"
# Ends a case: "ok" only when nothing in it failed.
case_failures=0
passed() {
  [ "$failures" != "$case_failures" ] || echo "ok: $1"
  case_failures=$failures
}
# Everything this script starts is ended on every way out, the game first, then the servers,
# the last started first; all that they write goes into a folder of the script's own.
tmp=$(mktemp -d)
pid="" servers=""
# shellcheck disable=SC2317 # run by the trap
finish() {
  [ -z "$pid" ] || stop "$pid"
  stop_servers
  rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 2' HUP INT TERM
own_folders

no_display() {
  # $1: how, $2: the line expected on stderr (a pattern: * stands for words that are not the
  # game's), $3...: the environment; expects exit status 1.
  how="$1" expect="$2"
  shift 2
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XDG_SESSION_TYPE "$@" "$game" 2>&1 >/dev/null)
  status=$?
  # shellcheck disable=SC2254
  case $err in
    $expect) ;;
    *) bad "$how: stderr is '$err', not '$expect'" ;;
  esac
  [ "$status" -eq 1 ] || bad "$how: exit status $status, not 1"
  passed "$how"
}

# Starts the game with the environment given, its output into $tmp/out.
start_game() {
  env "$@" "$game" >"$tmp/out" 2>&1 &
  pid=$!
}

# What the game said, for a failure: its output less Wayland's protocol lines.
said() { grep -v '^\[' "$tmp/out" | head -n 20; }

# What X holds of the game, for a window that did not come: its windows, mapped or not.
windows_of_game() {
  for w in $(xdotool search --pid "$pid" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | awk -v w="$w" '/Map State:/ {s=$3} /Width:/ {x=$2} /Height:/ {y=$2}
      END {printf "%s %s %sx%s; ", w, s, x, y}'
  done
}

# Whether the 48 x 48 square at $1,$2 on the screen holds black: a runner at rest there.
runner_at() {
  darkest=$(import -window root -crop 48x48+"$1"+"$2" -format '%[fx:minima]' info:)
  awk -v d="$darkest" 'BEGIN { exit !(d < 0.5) }'
}

# A KDE colour scheme in the folder $1: the window's ground $2, its text $3. Qt's own KDE theme
# reads it, as on a KDE desktop.
scheme() {
  mkdir -p "$tmp/$1"
  for group in Button Selection Tooltip View Window; do
    printf '[Colors:%s]\nBackgroundNormal=%s\nForegroundNormal=%s\n' "$group" "$2" "$3"
  done >"$tmp/$1/kdeglobals"
}

exits() {
  # $1: the screen's size and panel, $2...: the cases. Each case starts the game, in the
  # palette that it names before a colon if it does, optionally starts a race or maximises the
  # window, closes it, and expects status 0.
  screen=${1:-1280x800}
  panel_height=""
  case $screen in *,panel=*) panel_height=${screen#*,panel=} screen=${screen%%,*} ;; esac
  [ $# -gt 0 ] && shift
  [ $# -gt 0 ] || set -- button-idle button-racing closebox-idle closebox-racing button-maximised \
    dark:button-racing highcontrast:closebox-idle
  # Breeze Dark, as the desktop's palette; and light yellow on black.
  scheme dark 49,54,59 239,240,241
  scheme highcontrast 0,0,0 255,255,0
  start_xvfb "$screen"
  start_openbox
  [ -z "$panel_height" ] || start_panel "$panel_height"
  for how in "$@"; do
    way=${how#*:}
    case "$how" in
      *:*) start_game QT_QPA_PLATFORM=xcb XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5 \
        XDG_CONFIG_HOME="$tmp/${how%%:*}" ;;
      *) start_game QT_QPA_PLATFORM=xcb ;;
    esac
    if ! wait_for_window "Вирдалон" 100; then
      if kill -0 "$pid" 2>/dev/null; then
        bad "$how: no window in 10 s; the game's windows: $(windows_of_game)it said: $(said)"
        stop "$pid"
      else
        wait "$pid"
        bad "$how: no window: the game ended with status $?, saying: $(said)"
      fi
      pid=""
      case_failures=$failures
      continue
    fi
    # The window manager frames and places a new window: wait until it stands still.
    timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null
    now=$(settled_area "$window")
    read -r X Y W H <<EOF
$now
EOF
    read -r left right top bottom <<EOF
$(frame_extents "$window")
EOF
    if ! numbers "$X" "$Y" "$W" "$H" "$left" "$right" "$top" "$bottom"; then
      bad "$how: the window's place cannot be read: '$now', its frame '$left,$right,$top,$bottom'"
      stop "$pid"
      pid=""
      case_failures=$failures
      continue
    fi
    read -r areaX areaY areaW areaH <<EOF
$(work_area)
EOF
    numbers "$areaX" "$areaY" "$areaW" "$areaH" || bad "$how: no work area: '$areaX,$areaY,$areaW,$areaH'"
    # The place from $1 of a frame $2 long, moved just enough to lie in the work area from $3,
    # $4 long, or at its start if it cannot.
    fit() {
      if [ "$2" -gt "$4" ] || [ "$1" -lt "$3" ]; then
        echo "$3"
      elif [ $(($1 + $2)) -gt $(($3 + $4)) ]; then
        echo $(($3 + $4 - $2))
      else
        echo "$1"
      fi
    }
    # The frame opened at the designed place, so moved: the client's origin less the frame's left
    # and top.
    place="$(fit 192 $((W + left + right)) "$areaX" "$areaW"),$(fit 124 $((H + top + bottom)) "$areaY" "$areaH")"
    [ "$((X - left)),$((Y - top))" = "$place" ] ||
      bad "$how: the frame opened at $((X - left)),$((Y - top)), not $place in the work area $areaX,$areaY $areaW x $areaH"
    # How the labels read, where the screen shows them all.
    if [ $((X + W)) -le $((areaX + areaW)) ] && [ $((Y + H)) -le $((areaY + areaH)) ]; then
      import -window root -crop 940x536+"$X"+"$Y" +repage "$tmp/client.png"
      sh "$contrast" "$tmp/client.png" >"$tmp/contrast" || bad "$how: unreadable labels: $(cat "$tmp/contrast")"
    fi
    # The buttons' centres, from the window's client origin.
    click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }
    case "$way" in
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
          while [ "$(client_area "$window")" != "$now" ] && [ $n -lt 30 ]; do
            sleep 0.1
            n=$((n + 1))
          done
          [ "$(client_area "$window")" = "$now" ] || {
            bad "$how: maximised, try $time: from $now to $(client_area "$window")"
            break
          }
        done
        ;;
    esac
    case "$way" in
      button-*) click 292 452 ;; # Выход
      closebox-*) wmctrl -i -c "$window" ;;
    esac
    # A hang guard, generous for sanitizer builds: a clean exit takes a few milliseconds.
    wait_for_exit 50
    [ "$status" = 0 ] || bad "$how: exit status $status: $(said)"
    passed "$how"
  done
}

wayland() {
  # $1: the application id that the launcher is named by.
  id="$1"
  # weston on its X11 backend, on Xvfb: a real compositor whose output is one X window at 0,0,
  # so that what the screen shows and where xdotool clicks are in the compositor's own pixels.
  start_xvfb
  # A black desktop and no panel: the game's window is all that is not black.
  printf '[core]\nidle-time=0\n[shell]\nbackground-color=0xff000000\npanel-position=none\nlocking=false\nanimation=none\nstartup-animation=none\n' >"$tmp/weston.ini"
  weston --backend=x11-backend.so --use-pixman --socket=wl-test --config="$tmp/weston.ini" \
    --width=1280 --height=800 >"$tmp/weston.log" 2>&1 &
  weston=$!
  servers="$weston $servers"
  started "$weston" test -S "$XDG_RUNTIME_DIR/wl-test" ||
    give_up "weston did not start: $(tail -n 20 "$tmp/weston.log")"
  # weston moves its pointer by the X pointer's moves, stopping at its output's edges: from the
  # far corner to 0,0 both stand at 0,0, and from then on at the same place.
  xdotool mousemove 1279 799
  xdotool mousemove 0 0
  # WAYLAND_DEBUG: the requests that the game sends, to read its app id and its maximise off.
  # In a sanitizer build, leaks go unchecked here: Qt's Wayland platform keeps its proxies until
  # the end, and so does Mesa's driver, loaded by Qt's EGL set-up, with allocations that no
  # suppression can name once the driver is unloaded at exit. The game's own leaks are checked
  # under X and offscreen.
  start_game -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=wl-test WAYLAND_DEBUG=1 \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  # The window's surface, as the box of all that is not black (the pointer's corner aside):
  # width, height, left, top.
  surface() { import -window root png:- | convert - -fill black -draw 'rectangle 0,0 31,31' -trim -format '%w %h %X %Y' info: | tr -d +; }
  box="" n=0
  while kill -0 "$pid" 2>/dev/null && [ $n -lt 100 ]; do
    sleep 0.1
    box=$(surface)
    read -r W H L T <<EOF
$box
EOF
    numbers "$W" "$H" && [ "$W" -ge 940 ] && [ "$H" -ge 536 ] && break
    n=$((n + 1))
  done
  read -r W H L T <<EOF
$box
EOF
  if ! numbers "$W" "$H" "$L" "$T" || [ "$W" -lt 940 ] || [ "$H" -lt 536 ]; then
    bad "wayland: no window ($box): the game said: $(said)"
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
    while [ "$(surface)" != "$box" ] && [ $n -lt 30 ]; do
      sleep 0.1
      n=$((n + 1))
    done
    kill -0 "$pid" 2>/dev/null || bad "wayland: maximised, the game died: $(said)"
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
      while kill -0 "$pid" 2>/dev/null && [ $n -lt 20 ]; do
        sleep 0.1
        n=$((n + 1))
      done
      kill -0 "$pid" 2>/dev/null || break
    done
  fi
  wait_for_exit 50
  [ "$status" = 0 ] || bad "wayland: exit status $status: $(said)"
  passed wayland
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
  passed messages
}

case "$what" in
  no-display)
    no_display "neither display set" \
      "virdalon: cannot connect to a display (neither WAYLAND_DISPLAY nor DISPLAY is set)"
    no_display "no server at DISPLAY" \
      "virdalon: cannot connect to a display (could not connect to display :987654)" \
      DISPLAY=:987654
    no_display "wayland asked for, WAYLAND_DISPLAY not set" \
      "virdalon: cannot connect to a display (WAYLAND_DISPLAY is not set: Failed to create wl_display (No such file or directory))" \
      QT_QPA_PLATFORM=wayland
    no_display "a Wayland session whose compositor is gone, no X" \
      "virdalon: cannot connect to a display (WAYLAND_DISPLAY=wayland-9: Failed to create wl_display (No such file or directory); DISPLAY is not set)" \
      WAYLAND_DISPLAY=wayland-9
    # Qt's other Wayland platforms fail as Wayland's does, each with its own words.
    no_display "wayland-egl asked for, its compositor gone" \
      "virdalon: cannot connect to a display (WAYLAND_DISPLAY=wayland-9: *)" \
      QT_QPA_PLATFORM=wayland-egl WAYLAND_DISPLAY=wayland-9
    no_display "no such platform" \
      "virdalon: cannot connect to a display (Could not find the Qt platform plugin \"nowhere\")" \
      QT_QPA_PLATFORM=nowhere
    ;;
  exit)
    shift 2
    exits "$@"
    ;;
  wayland) wayland "$3" ;;
  messages) messages "$3" ;;
  *)
    echo "usage: $0 no-display|exit|wayland|messages GAME [ID|BARE]" >&2
    exit 2
    ;;
esac
[ "$failures" = 0 ] || exit 1
