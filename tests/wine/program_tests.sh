#!/bin/sh
# virdalon.exe as a person plays it under Wine, on the Wine session's own X server with a
# window manager: its window, a click that runs the first race to its places, and exit status
# 0 by the exit button, the close box and Alt+F4, idle and mid-race.
#   program_tests.sh WINE-RUN PREFIX GAME.exe FINISHED.png
# FINISHED.png is the backend's own picture of the window after the first race (render_tests'
# reference): the screen must show it, buttons aside.
set -u
run=$1 prefix=$2 game=$3 finished=$4
fail=0
bad() { echo "FAIL: $*"; fail=1; }
tmp=$(mktemp -d)
"$run" --prefix "$prefix" --start || { echo "FAIL: no Wine session"; exit 1; }
DISPLAY=$(cut -d' ' -f2 "$prefix.xvfb")
export DISPLAY
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; rm -rf "$tmp"' EXIT
n=0
while ! wmctrl -m >/dev/null 2>&1 && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done

# Waits up to $2 tenths of a second for process $1 to end; its status is in $status.
wait_for() {
  pid=$1 n=0
  while kill -0 "$pid" 2>/dev/null && [ $n -lt "$2" ]; do sleep 0.1; n=$((n + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    status=timeout
  else
    wait "$pid"
    status=$?
  fi
}

for how in button-idle button-racing closebox-idle closebox-racing altf4-idle; do
  "$run" --prefix "$prefix" "$game" >"$tmp/out" 2>&1 &
  pid=$!
  window="" n=0
  while [ -z "$window" ] && [ $n -lt 150 ]; do
    sleep 0.1
    window=$(xdotool search --onlyvisible --name "Вирдалон" 2>/dev/null | head -n 1)
    n=$((n + 1))
  done
  [ -n "$window" ] || { bad "$how: no window"; kill "$pid"; wait "$pid" 2>/dev/null; continue; }
  # The window manager frames and places it: wait until its client area stands still.
  origin() { xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print "X=" x " Y=" y " W=" w " H=" h}'; }
  before="" now=$(origin) n=0
  while [ "$before" != "$now" ] && [ $n -lt 50 ]; do sleep 0.1; before=$now now=$(origin); n=$((n + 1)); done
  eval "$now"
  [ "$W" = 940 ] && [ "$H" = 536 ] || bad "$how: the client area is $W x $H, not 940 x 536"
  click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }
  case "$how" in
    *-racing)
      click 292 420 # Старт/рестарт
      sleep 1.5     # the first steps come a second after the press: mid-race by now
      darkest=$(import -window root -crop 48x48+$((X + 72))+$((Y + 24)) -format '%[fx:minima]' info:)
      awk -v d="$darkest" 'BEGIN { exit !(d > 0.5) }' || bad "$how: the race did not start"
      if [ "$how" = button-racing ]; then
        # The first race from the start ends within 5.3 s of the press with places 2,4,5,3,1:
        # the screen then shows the finished picture, but for the buttons.
        xdotool mousemove --sync $((X + 600)) $((Y + 480))
        sleep 4.5
        import -window root -crop 940x536+"$X"+"$Y" +repage "$tmp/screen.png"
        for file in "$tmp/screen.png" "$finished"; do
          convert "$file" -fill black -draw 'rectangle 220,404 365,469' "$file.masked.png"
        done
        differ=$(compare -metric AE "$tmp/screen.png.masked.png" "$finished.masked.png" null: 2>&1)
        [ "$differ" = 0 ] || bad "$how: after the race the screen differs from $finished in $differ pixels"
        rm -f "$finished.masked.png"
      fi
      ;;
  esac
  case "$how" in
    button-*) click 292 452 ;; # Выход
    closebox-*) wmctrl -i -c "$window" ;;
    altf4-*) xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4 ;;
  esac
  wait_for "$pid" 100
  if [ "$status" = 0 ]; then echo "ok: $how"; else bad "$how: exit status $status: $(cat "$tmp/out")"; fi
done
exit $fail
