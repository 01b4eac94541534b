#!/bin/sh
# virdalon.exe opens whole in the work area, the screen less a panel's strut, as Windows has it
# open clear of the taskbar: on the Wine session's X server, under openbox, with a dock along
# the bottom that reserves its height by _NET_WM_STRUT_PARTIAL. Wine reads the work area that
# openbox then sets (_NET_WORKAREA) when its server starts, so the test starts it anew, and
# again when done. openbox moves a window that Wine maps over the strut, so the place checked
# is the one that Wine asked for (WM_NORMAL_HINTS).
#   work_area.sh WINE-RUN PREFIX GAME.exe
set -u
run=$1 prefix=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
game=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
# shellcheck source-path=SCRIPTDIR source=../x_session.sh
. "$(dirname "$0")/../x_session.sh"
tmp=$(mktemp -d)
pid='' wm='' dock='' restart=''
# shellcheck disable=SC2317 # run by the trap
finish() {
  [ -z "$pid" ] || stop "$pid"
  [ -z "$dock" ] || stop "$dock"
  [ -z "$wm" ] || stop "$wm"
  xprop -root -remove _NET_WORKAREA 2>/dev/null
  # The tests after this one see the whole screen again.
  [ -z "$restart" ] || WINEPREFIX=$prefix wineserver -k 2>/dev/null
  rm -rf "$tmp"
}
trap finish EXIT
trap 'exit 2' HUP INT TERM
fail() {
  echo "FAIL: $*"
  exit 1
}
XDG_CACHE_HOME="$tmp/cache" XDG_CONFIG_HOME="$tmp/config"
export XDG_CACHE_HOME XDG_CONFIG_HOME

"$run" --prefix "$prefix" --start || fail "no Wine session"
DISPLAY=$(cut -d' ' -f2 "$prefix.xvfb")
export DISPLAY
openbox --startup "touch '$tmp/openbox-ready'" >"$tmp/openbox.log" 2>&1 &
wm=$!
started "$wm" test -e "$tmp/openbox-ready" || fail "openbox did not start: $(cat "$tmp/openbox.log")"

# The panel: 150 pixels along the whole bottom of the 1280 x 800 screen, which the game's
# window, 570 high at y 124, would reach into.
xmessage -name virdalon-dock -geometry 1280x150+0+650 -buttons '' panel >"$tmp/dock.log" 2>&1 &
dock=$!
panel() { xwininfo -root -tree | awk '/\("virdalon-dock"/ { print $1; exit }'; }
has_panel() { [ -n "$(panel)" ]; }
started "$dock" has_panel || fail "no panel window: $(cat "$tmp/dock.log")"
xprop -id "$(panel)" -f _NET_WM_STRUT_PARTIAL 32c \
  -set _NET_WM_STRUT_PARTIAL 0,0,0,150,0,0,0,0,0,0,0,1279 || fail "cannot set the panel's strut"
area() { xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ' | cut -d, -f1-4; }
area_is_set() { [ "$(area)" = 0,0,1280,650 ]; }
started "$wm" area_is_set || fail "openbox's work area is '$(area)', not 0,0,1280,650"

# Whether a program of the prefix's Wine session still runs: the server ends before its
# programs have seen it go, and the new session is to meet none of them.
session_runs() {
  for p in /proc/[0-9]*; do
    case $(readlink "$p/exe" 2>/dev/null) in */wine*) ;; *) continue ;; esac
    tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" && return 0
  done
  return 1
}
WINEPREFIX=$prefix wineserver -k 2>/dev/null
restart=1
n=0
while session_runs && [ $n -lt 100 ]; do
  sleep 0.1
  n=$((n + 1))
done
session_runs && fail "Wine's session did not end within 10 s"
# Wine's errors are kept: a game that cannot start tells why.
VIRDALON_WINEDEBUG=err+all "$run" --prefix "$prefix" "$game" >"$tmp/out" 2>&1 &
pid=$!
window='' n=0
while [ -z "$window" ] && kill -0 "$pid" 2>/dev/null && [ $n -lt 300 ]; do
  sleep 0.1
  window=$(xdotool search --onlyvisible --name "Вирдалон" 2>/dev/null | head -n 1)
  n=$((n + 1))
done
[ -n "$window" ] || fail "no window; the game said: $(cat "$tmp/out")"
# Wine asks for the client area's place, its own frame around it being Windows' and not
# openbox's: the client area must lie in the work area.
asked=$(xprop -id "$window" WM_NORMAL_HINTS | sed -n 's/.*program specified location: *//p' | tr -d ' ')
IFS=, read -r X Y <<EOT
$asked
EOT
IFS=, read -r areaX areaY areaW areaH <<EOT
$(area)
EOT
read -r _ _ W H <<EOT
$(client_area "$window")
EOT
numbers "$X" "$Y" "$W" "$H" || fail "the window's place '$asked' or size '$W x $H' cannot be read"
# The game's window, not a box it showed in its place.
[ "$W x $H" = "940 x 536" ] || fail "the window is $W x $H, not the game's 940 x 536"
if [ "$X" -lt "$areaX" ] || [ "$Y" -lt "$areaY" ] ||
  [ $((X + W)) -gt $((areaX + areaW)) ] || [ $((Y + H)) -gt $((areaY + areaH)) ]; then
  fail "the window asks for its client area at $X,$Y $W x $H, not all in the work area" \
    "$areaX,$areaY $areaW x $areaH"
fi
echo "PASS: the window asks for its client area at $X,$Y $W x $H, in the work area" \
  "$areaX,$areaY $areaW x $areaH"
