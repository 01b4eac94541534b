#!/usr/bin/env bash
# make bench-windows: the Windows build's figures, measured under Wine in Xvfb.
#   wine-bench.sh BUILD-FOLDER [--races N] [--busy-races N] [--launches N] [--hidden]
#                 [--startup-only] [--cpu-races N] [--cpu-rounds N]
# bench-races.exe runs the races and prints their table (lateness, stretch, replay equal idle
# and busy); this script adds what only the host sees: the CPU that the game's process and
# Wine's server use during the idle races, and how soon virdalon.exe's window is up after its
# start. It prints figures and passes or fails nothing; the last line holds them all.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../tests/fail.sh
. "$here/tests/fail.sh"
# shellcheck source-path=SCRIPTDIR source=../tests/x_session.sh
. "$here/tests/x_session.sh"
usage="usage: wine-bench.sh BUILD-FOLDER [--races N] [--busy-races N] [--launches N] [--hidden] [--startup-only] [--cpu-races N] [--cpu-rounds N]"
[ $# -gt 0 ] || give_up "$usage"
build=$(cd "$1" && pwd) || give_up "no build folder $1"
shift
races=5 busy=5 launches=13 hidden="" startupOnly="" cpuRaces=3 cpuRounds=3
while [ $# -gt 0 ]; do
  case $1 in
    --hidden) hidden=--hidden; shift ;;
    --startup-only) startupOnly=1; shift ;;
    --races) races=$2; shift 2 ;;
    --busy-races) busy=$2; shift 2 ;;
    --launches) launches=$2; shift 2 ;;
    --cpu-races) cpuRaces=$2; shift 2 ;;
    --cpu-rounds) cpuRounds=$2; shift 2 ;;
    *) give_up "unknown argument $1; $usage" ;;
  esac
done
prefix=$build/wine-prefix
run=("$here/scripts/wine-run" --prefix "$prefix")
tmp=$(mktemp -d)
servers="" status=0
# Wine's session ends before the display it shows on; the bench's own status stands, whatever
# the ending returns.
trap 'status=$?; "${run[@]}" --stop || :; stop_servers || :; rm -rf "$tmp"; exit "$status"' EXIT
trap 'exit 130' INT TERM
own_folders

start_xvfb 1280x800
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
[ -n "$serverPid" ] || give_up "no wineserver for $prefix"

# Runs a program under Wine that prints "pass idle begins" and "pass idle ends" around its idle
# races (bench-races.exe, and bench-plain-window.exe's floors), answering each "pass" line with
# one on its input, and prints the CPU of its process and of Wine's server over those races, in %
# of a core. Its output is left in $tmp/out.
run_marked() {
  local exe wine pid="" at_begin="" at_end="" answered=0 marks limit status=0
  exe=$(basename "$1")
  rm -f "$tmp/go"
  mkfifo "$tmp/go"
  exec 4<>"$tmp/go"
  wine "$@" <"$tmp/go" >"$tmp/out" 2>"$tmp/err" &
  wine=$!
  # A race takes some 5 s; far past that the run is stuck, and is ended.
  limit=$(($(date +%s) + 60 + 30 * (races + busy)))
  while kill -0 "$wine" 2>/dev/null; do
    if [ "$(date +%s)" -gt "$limit" ]; then
      echo "wine-bench: $exe still running after $((60 + 30 * (races + busy))) s; ended" >&2
      kill "$wine" 2>/dev/null
      break
    fi
    # The process's name as the kernel keeps it: its first 15 characters; the newest of that
    # name, for the last run's may still be ending.
    [ -n "$pid" ] || pid=$(pgrep -n -x "${exe:0:15}" || true)
    if [ -z "$at_begin" ] && grep -q "^pass idle begins" "$tmp/out"; then
      at_begin="$(date +%s.%N) $(cpu "$pid") $(cpu "$serverPid")"
    fi
    if [ -z "$at_end" ] && grep -q "^pass idle ends" "$tmp/out"; then
      at_end="$(date +%s.%N) $(cpu "$pid") $(cpu "$serverPid")"
    fi
    marks=$(grep -c "^pass " "$tmp/out" || true)
    while [ "$answered" -lt "$marks" ]; do
      echo go >&4
      answered=$((answered + 1))
    done
    sleep 0.02
  done
  exec 4>&-
  wait "$wine" || status=$?
  # Gone before the next run starts, which would otherwise be mistaken for it.
  if [ -n "$pid" ]; then
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
  fi
  if [ "$status" -ne 0 ] || [ -z "$at_end" ]; then
    grep -v "wine32\|multiarch\|i386" "$tmp/err" | tail -n 5 >&2
    give_up "$exe failed (exit status $status), its last words above"
  fi
  local t0 g0 s0 t1 g1 s1
  read -r t0 g0 s0 <<<"$at_begin"
  read -r t1 g1 s1 <<<"$at_end"
  awk -v t0="$t0" -v t1="$t1" -v g0="$g0" -v g1="$g1" -v s0="$s0" -v s1="$s1" -v hz="$ticks" \
    'BEGIN { w = t1 - t0; printf "%.3f %.3f\n", 100 * (g1 - g0) / hz / w, 100 * (s1 - s0) / hz / w }'
}

last="" cpuFields=""
if [ -z "$startupOnly" ]; then
# The races, with the CPU read at the moments the idle pass begins and ends. bench-races.exe
# waits at each mark for a line on its input, which comes once the CPU is read: the busy pass's
# threads start only after the idle pass's figures are taken.
read -r gameCpu serverCpu < <(run_marked "$build/bench-races.exe" --races "$races" \
  --busy-races "$busy" $hidden --wait-at-marks)
grep -v "^pass " "$tmp/out" | sed '$d' | tr -d '\r'
last=$(tail -n 1 "$tmp/out" | tr -d '\r')
echo "  CPU during the idle races   game $gameCpu %, wineserver $serverCpu % of a core"
cpuFields=" cpu_pct=$gameCpu wineserver_cpu_pct=$serverCpu"

# The game's CPU over races against its floors at the same moments, round by round in turn:
# the plain Win32 window waking alone, and waking and repainting each runner's strip the plain
# way (bench/plain_window_win32.cpp).
if [ "$cpuRounds" -gt 0 ]; then
  declare -A cpus serverCpus
  for round in $(seq "$cpuRounds"); do
    for k in 0 1 2; do
      case $(((round + k) % 3)) in
        0) which=game; read -r c w < <(run_marked "$build/bench-races.exe" --races "$cpuRaces" \
             --busy-races 0 $hidden --wait-at-marks) ;;
        1) which=wake; read -r c w < <(run_marked "$build/bench-plain-window.exe" \
             --races "$cpuRaces" --wake-only) ;;
        *) which=repaint; read -r c w < <(run_marked "$build/bench-plain-window.exe" \
             --races "$cpuRaces") ;;
      esac
      cpus[$which]+="$c " serverCpus[$which]+="$w "
    done
  done
  # The median of a list, and each round's ratio of two lists, with their median first.
  median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{a[NR] = $1} END { print a[int((NR + 1) / 2)] }'; }
  ratios() {
    local list
    list=$(awk -v a="$1" -v b="$2" 'BEGIN { n = split(a, x, " "); split(b, y, " ")
      for (i = 1; i <= n; i++) printf " %.2f", y[i] ? x[i] / y[i] : 0 }')
    echo "$(median "$list") ($list )"
  }
  overWake=$(ratios "${cpus[game]}" "${cpus[wake]}")
  overRepaint=$(ratios "${cpus[game]}" "${cpus[repaint]}")
  echo "CPU over $cpuRaces races against its floors at the same moments, $cpuRounds rounds, the three in turn (round by round; wineserver's beside)"
  for which in game wake repaint; do
    case $which in
      game) what="the game's process        " ;;
      wake) what="waking alone              " ;;
      *) what="waking, repainting plainly" ;;
    esac
    echo "  $what  $(median "${cpus[$which]}") % ( ${cpus[$which]})   wineserver $(median "${serverCpus[$which]}") % ( ${serverCpus[$which]})"
  done
  echo "  game / waking alone         $overWake"
  echo "  game / plain repaint        $overRepaint"
  cpuFields+=" cpu_over_wake=${overWake%% *} cpu_over_plain_repaint=${overRepaint%% *}"
fi
fi

# Start-up and memory beside the same window written the plain Win32 way
# (bench/plain_window_win32.cpp), started alternately, each pair in the other order from the
# last. Both are stripped first, as the package ships them: Wine reads every section of a
# MinGW-w64 image into memory, the debug information included, which would weigh the game's
# larger code several MiB. Start-up is from the start of `wine` to a visible window of the
# caption, looked for every 2 ms; memory is read from /proc once the window has been up for half a second: VmHWM, the
# peak resident set, which is what Wine reports as the process's PeakWorkingSetSize, and
# RssAnon, its private memory (Wine's PrivateUsage, which it keeps no peak of).
strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
[ -x "$strip" ] || strip=""
for exe in virdalon bench-plain-window; do
  if [ -n "$strip" ]; then
    "$strip" -o "$tmp/$exe.exe" "$build/$exe.exe"
  else
    cp "$build/$exe.exe" "$tmp/$exe.exe"
  fi
done
declare -A ups peaks privates
# Prints "ms peak-KiB private-KiB" for one start of the program, or nothing if no window came.
launch() {
  local start pid window="" up memory status
  start=$(date +%s%N)
  wine "$tmp/$1.exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  if wait_for_window "Вирдалон" 2000 0.002; then
    up=$((($(date +%s%N) - start) / 1000000))
    sleep 0.5
    memory=$(awk '/^VmHWM:/ {p = $2} /^RssAnon:/ {a = $2} END {print p, a}' "/proc/$pid/status")
    echo "$up $memory"
    xdotool windowclose "$window" 2>/dev/null || true
  fi
  # Closed, it ends within 5 s, or is ended.
  wait_for_exit 50 || :
}
for round in $(seq "$launches"); do
  order="virdalon bench-plain-window"
  [ $((round % 2)) -eq 0 ] && order="bench-plain-window virdalon"
  for exe in $order; do
    read -r up peak private < <(launch "$exe") || continue
    ups[$exe]+="$up " peaks[$exe]+="$peak " privates[$exe]+="$private "
  done
done
# median, least and most of a list of numbers
spread() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -n | awk '{a[NR] = $1} END {
  if (NR == 0) { print "0 0 0 0"; exit } print a[int((NR + 1) / 2)], a[1], a[NR], NR }'; }
read -r gameUp gameUpLo gameUpHi gameN <<<"$(spread "${ups[virdalon]:-}")"
read -r plainUp plainUpLo plainUpHi plainN <<<"$(spread "${ups[bench-plain-window]:-}")"
# No window, no figures: zeros would read as a start-up too quick to measure.
if [ "$launches" -gt 0 ] && { [ "$gameN" -eq 0 ] || [ "$plainN" -eq 0 ]; }; then
  give_up "no window titled Вирдалон in $launches starts of virdalon.exe ($gameN came) and of bench-plain-window.exe ($plainN came)"
fi
read -r gamePeak gamePeakLo gamePeakHi _ <<<"$(spread "${peaks[virdalon]:-}")"
read -r plainPeak plainPeakLo plainPeakHi _ <<<"$(spread "${peaks[bench-plain-window]:-}")"
read -r gamePrivate _ _ _ <<<"$(spread "${privates[virdalon]:-}")"
read -r plainPrivate _ _ _ <<<"$(spread "${privates[bench-plain-window]:-}")"
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio=$(awk -v a="$gameUp" -v b="$plainUp" 'BEGIN { printf "%.2f", b ? a / b : 0 }')
extra=$(awk -v a="$gamePeak" -v b="$plainPeak" 'BEGIN { printf "%.1f", (a - b) / 1024 }')
against=$(awk -v a="$gamePeak" -v b="$plainPeak" 'BEGIN { d = (a - b) / 1024
  printf "%.1f MiB %s", d < 0 ? -d : d, d < 0 ? "less" : "more" }')
echo "Start-up and memory against the window written the plain Win32 way, medians of $gameN and $plainN starts, alternating"
echo "  window up after start      game $gameUp ms ($gameUpLo to $gameUpHi)   plain Win32 window $plainUp ms ($plainUpLo to $plainUpHi)   ratio $ratio"
echo "  peak resident (VmHWM)      game $(mib "$gamePeak") MiB ($(mib "$gamePeakLo") to $(mib "$gamePeakHi"))   plain Win32 window $(mib "$plainPeak") MiB ($(mib "$plainPeakLo") to $(mib "$plainPeakHi"))   $against"
echo "  private (RssAnon)          game $(mib "$gamePrivate") MiB   plain Win32 window $(mib "$plainPrivate") MiB"
echo "$last$cpuFields window_up_ms=$gameUp window_up_plain_ms=$plainUp startup_ratio_plain=$ratio peak_mib=$(mib "$gamePeak") peak_plain_mib=$(mib "$plainPeak") rss_extra_plain_mib=$extra"
