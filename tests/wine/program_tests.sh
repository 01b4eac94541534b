#!/bin/sh
# virdalon.exe as a person plays it under Wine, on the Wine session's own X server with a
# window manager: its window, whole on the screen, and on a 1024 x 600 one, Wine's own desktop,
# where Wine places windows as Windows does; its labels readable in a dark and a high-contrast
# palette of the system's; a click that runs the first race to its places; and exit status 0 by
# the exit button, the close box and Alt+F4, idle and mid-race.
#   program_tests.sh WINE-RUN PREFIX GAME.exe FINISHED.png
# FINISHED.png is the backend's own picture of the window after the first race (render_tests'
# reference): the screen must show it, buttons aside.
set -u
run=$1 prefix=$2 game=$(cd "$(dirname "$3")" && pwd)/$(basename "$3") finished=$4
contrast="$(dirname "$0")/../contrast.sh"
# shellcheck source-path=SCRIPTDIR source=../fail.sh
. "$(dirname "$0")/../fail.sh"
# shellcheck source-path=SCRIPTDIR source=../x_session.sh
. "$(dirname "$0")/../x_session.sh"
# What this script starts is ended on every way out: the game, then the window manager; all that
# they write goes into a folder of the script's own.
tmp=$(mktemp -d)
pid="" servers=""
# Sets the system's colours for the programs started from now on, as "Name R G B" lines.
colours() {
  while read -r name rgb; do
    "$run" --prefix "$prefix" reg add 'HKCU\Control Panel\Colors' /v "$name" /d "$rgb" /f >/dev/null
  done
}
# shellcheck disable=SC2317 # run by the trap
finish() {
  [ -z "$pid" ] || stop "$pid"
  stop_servers
  # The prefix's colours back, for the tests after this one.
  [ ! -s "$tmp/colours" ] || colours <"$tmp/colours"
  rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 2' HUP INT TERM
XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config"
export XDG_CACHE_HOME XDG_CONFIG_HOME

"$run" --prefix "$prefix" --start || give_up "no Wine session"
DISPLAY=$(cut -d' ' -f2 "$prefix.xvfb")
export DISPLAY
start_openbox

# The system's colours that the palettes below set, as the prefix has them, "Name R G B" a line.
"$run" --prefix "$prefix" reg query 'HKCU\Control Panel\Colors' | tr -d '\r' |
  awk '$2 == "REG_SZ" && $1 ~ /^(Window|WindowText|ButtonFace|ButtonText)$/ { print $1, $3, $4, $5 }' \
    >"$tmp/colours"

# The finished picture with the buttons masked: the screen's is compared with it.
convert "$finished" -fill black -draw 'rectangle 220,404 365,469' "$tmp/finished.masked.png"

# A case's palette or screen is named before a colon.
for how in button-idle button-racing closebox-idle closebox-racing altf4-idle dark:button-racing \
  highcontrast:closebox-idle small:button-racing; do
  way=${how#*:}
  case "$how" in
    # Breeze Dark's window and its text; Windows' High Contrast #1, light yellow on black.
    dark:*) printf '%s\n' 'Window 49 54 59' 'WindowText 239 240 241' 'ButtonFace 49 54 59' \
      'ButtonText 239 240 241' | colours ;;
    highcontrast:*) printf '%s\n' 'Window 0 0 0' 'WindowText 255 255 0' 'ButtonFace 0 0 0' \
      'ButtonText 255 255 0' | colours ;;
  esac
  case "$how" in
    # Inside a desktop window that openbox frames, no window manager places the game's: openbox
    # itself would move a window that Wine puts partly off the screen. The status is the
    # desktop's, which ends with the game.
    small:*) "$run" --prefix "$prefix" explorer /desktop=Virdalon-small,1024x600 \
      "Z:$(printf '%s' "$game" | tr / '\134')" >"$tmp/out" 2>&1 & ;;
    *) "$run" --prefix "$prefix" "$game" >"$tmp/out" 2>&1 & ;;
  esac
  pid=$!
  if ! wait_for_window "Вирдалон" 150; then
    # Ended, even by a signal, wine-run prints what the game said.
    wait_for_exit 0
    bad "$how: no window (status $status); the game said: $(cat "$tmp/out")"
    continue
  fi
  # The window manager frames and places it: wait until its client area stands still.
  now=$(settled_area "$window")
  read -r X Y W H <<EOF
$now
EOF
  if ! numbers "$X" "$Y" "$W" "$H"; then
    wait_for_exit 0
    bad "$how: the window's place cannot be read: '$now'; the game said: $(cat "$tmp/out")"
    continue
  fi
  # The frame's width on the left, right, top and bottom, and the work area's left, top, width
  # and height.
  case "$how" in
    small:*)
      # The window is the frame that Wine draws, as on Windows; the work area is the desktop's.
      desktop=$(xdotool search --name "Virdalon-small - Wine desktop" 2>/dev/null | head -n 1)
      left=$(((W - 940) / 2)) right=$(((W - 940) / 2)) bottom=$(((W - 940) / 2))
      top=$((H - 536 - bottom))
      read -r areaX areaY areaW areaH <<EOF
$(client_area "$desktop")
EOF
      X=$((X + left)) Y=$((Y + top)) W=$((W - left - right)) H=$((H - top - bottom))
      ;;
    *)
      read -r left right top bottom <<EOF
$(frame_extents "$window")
EOF
      read -r areaX areaY areaW areaH <<EOF
$(work_area)
EOF
      ;;
  esac
  if [ "$W" != 940 ] || [ "$H" != 536 ]; then bad "$how: the client area is $W x $H, not 940 x 536"; fi
  if ! numbers "$left" "$right" "$top" "$bottom" "$areaX" "$areaY" "$areaW" "$areaH"; then
    bad "$how: the frame '$left,$right,$top,$bottom' or the work area '$areaX,$areaY,$areaW,$areaH' cannot be read"
  elif [ $((X - left)) -lt "$areaX" ] || [ $((Y - top)) -lt "$areaY" ] ||
    [ $((X + W + right)) -gt $((areaX + areaW)) ] || [ $((Y + H + bottom)) -gt $((areaY + areaH)) ]; then
    bad "$how: the frame $((X - left)),$((Y - top)) $((W + left + right)) x $((H + top + bottom)) is not all in the work area $areaX,$areaY $areaW x $areaH"
  fi
  import -window root -crop 940x536+"$X"+"$Y" +repage "$tmp/client.png"
  sh "$contrast" "$tmp/client.png" >"$tmp/contrast" || bad "$how: unreadable labels: $(cat "$tmp/contrast")"
  click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }
  case "$way" in
    *-racing)
      click 292 420 # Старт/рестарт
      sleep 1.5     # the first steps come a second after the press: mid-race by now
      darkest=$(import -window root -crop 48x48+$((X + 72))+$((Y + 24)) -format '%[fx:minima]' info:)
      awk -v d="$darkest" 'BEGIN { exit !(d > 0.5) }' || bad "$how: the race did not start"
      if [ "$way" = button-racing ]; then
        # The first race from the start ends within 5.3 s of the press with places 2,4,5,3,1:
        # the screen then shows the finished picture, but for the buttons.
        xdotool mousemove --sync $((X + 600)) $((Y + 480))
        sleep 4.5
        import -window root -crop 940x536+"$X"+"$Y" +repage "$tmp/screen.png"
        convert "$tmp/screen.png" -fill black -draw 'rectangle 220,404 365,469' "$tmp/screen.masked.png"
        differ=$(compare -metric AE "$tmp/screen.masked.png" "$tmp/finished.masked.png" null: 2>&1)
        [ "$differ" = 0 ] || bad "$how: after the race the screen differs from $finished in $differ pixels"
      fi
      ;;
  esac
  case "$way" in
    button-*) click 292 452 ;; # Выход
    closebox-*) wmctrl -i -c "$window" ;;
    altf4-*) xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 ;;
  esac
  wait_for_exit 100
  case "$how" in dark:* | highcontrast:*) colours <"$tmp/colours" ;; esac
  if [ "$status" = 0 ]; then echo "ok: $how"; else bad "$how: exit status $status: $(cat "$tmp/out")"; fi
done
[ "$failures" = 0 ] || exit 1
