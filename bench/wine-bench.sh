#!/usr/bin/env bash
# make bench-windows: the Windows build's figures, measured under Wine in Xvfb.
#   wine-bench.sh BUILD-FOLDER [--races N] [--busy-races N] [--launches N] [--hidden]
# bench-races.exe runs the races and prints their table (lateness, stretch, replay equal idle
# and busy); this script adds what only the host sees: the CPU that the game's process and
# Wine's server use during the idle races, and how soon virdalon.exe's window is up after its
# start. It prints figures and passes or fails nothing; the last line holds them all.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
races=5 busy=5 launches=5 hidden=""
while [ $# -gt 0 ]; do
  case $1 in
    --hidden) hidden=--hidden; shift ;;
    --races) races=$2; shift 2 ;;
    --busy-races) busy=$2; shift 2 ;;
    --launches) launches=$2; shift 2 ;;
    *) echo "wine-bench: unknown argument $1" >&2; exit 2 ;;
  esac
done
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=$build/wine-prefix
run=("$here/scripts/wine-run" --prefix "$prefix")
tmp=$(mktemp -d)
cleanup() {
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  "${run[@]}" --stop
  rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$tmp/display")"
export WINEPREFIX=$prefix WINEDEBUG=-all
"${run[@]}" --start

ticks=$(getconf CLK_TCK)
# utime + stime of a process, in clock ticks.
cpu() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The server of our prefix; another prefix's may be ending meanwhile, and gone before it is read.
server() {
  for pid in $(pgrep wineserver || true); do
    { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && echo "$pid"
  done | head -n 1
  return 0
}
serverPid=""
for _ in $(seq 50); do
  serverPid=$(server)
  [ -n "$serverPid" ] && break
  sleep 0.1
done
[ -n "$serverPid" ] || { echo "wine-bench: no wineserver for $prefix" >&2; exit 1; }

# The races, with the CPU read at the moments the idle pass begins and ends. bench-races.exe
# waits at each mark for a line on its input, which comes once the CPU is read: the busy pass's
# threads start only after the idle pass's figures are taken.
mkfifo "$tmp/go"
exec 4<>"$tmp/go"
wine "$build/bench-races.exe" --races "$races" --busy-races "$busy" $hidden --wait-at-marks \
  <"$tmp/go" >"$tmp/out" 2>"$tmp/err" &
wine=$!
game="" at_begin="" at_end="" answered=0
# A race takes some 5 s; far past that the run is stuck, and is ended.
limit=$(($(date +%s) + 60 + 30 * (races + busy)))
while kill -0 "$wine" 2>/dev/null; do
  if [ "$(date +%s)" -gt "$limit" ]; then
    echo "wine-bench: bench-races.exe still running after $((60 + 30 * (races + busy))) s; ended" >&2
    kill "$wine" 2>/dev/null
    break
  fi
  [ -n "$game" ] || game=$(pgrep -x bench-races.exe | head -n 1 || true)
  if [ -z "$at_begin" ] && grep -q "^pass idle begins" "$tmp/out"; then
    at_begin="$(date +%s.%N) $(cpu "$game") $(cpu "$serverPid")"
  fi
  if [ -z "$at_end" ] && grep -q "^pass idle ends" "$tmp/out"; then
    at_end="$(date +%s.%N) $(cpu "$game") $(cpu "$serverPid")"
  fi
  marks=$(grep -c "^pass " "$tmp/out" || true)
  while [ "$answered" -lt "$marks" ]; do
    echo go >&4
    answered=$((answered + 1))
  done
  sleep 0.02
done
exec 4>&-
status=0
wait "$wine" || status=$?
if [ "$status" -ne 0 ] || [ -z "$at_end" ]; then
  echo "wine-bench: bench-races.exe failed (exit status $status):" >&2
  grep -v "wine32\|multiarch\|i386" "$tmp/err" | tail -n 5 >&2
  exit 1
fi
grep -v "^pass " "$tmp/out" | sed '$d' | tr -d '\r'
last=$(tail -n 1 "$tmp/out" | tr -d '\r')
read -r t0 g0 s0 <<<"$at_begin"
read -r t1 g1 s1 <<<"$at_end"
figures=$(awk -v t0="$t0" -v t1="$t1" -v g0="$g0" -v g1="$g1" -v s0="$s0" -v s1="$s1" -v hz="$ticks" \
  'BEGIN { w = t1 - t0; printf "%.2f %.2f", 100 * (g1 - g0) / hz / w, 100 * (s1 - s0) / hz / w }')
read -r gameCpu serverCpu <<<"$figures"
echo "  CPU during the idle races   game $gameCpu %, wineserver $serverCpu % of a core"

# How soon the game's window is up: from its start to its window on the screen, warm.
ups=()
for _ in $(seq "$launches"); do
  start=$(date +%s%N)
  wine "$build/virdalon.exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  window=""
  for _ in $(seq 500); do
    window=$(xdotool search --onlyvisible --name "Вирдалон" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.005
  done
  up=$((($(date +%s%N) - start) / 1000000))
  [ -n "$window" ] && ups+=("$up")
  [ -n "$window" ] && xdotool windowclose "$window" 2>/dev/null || true
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
median=$(printf '%s\n' "${ups[@]:-0}" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
echo "  window up after start       median $median ms of ${#ups[@]} launches (${ups[*]:-none} ms)"
echo "$last cpu_pct=$gameCpu wineserver_cpu_pct=$serverCpu window_up_ms=$median"
