#!/bin/sh
# race-sim.exe --races on a console shows its progress, as race-sim does on a terminal, and ends
# with its table; on a file it shows none (race_sim_tests' table). Wine makes the console of a
# program started from a terminal: here a pseudo-terminal of script(1)'s.
#   console_progress.sh WINE-RUN PREFIX RACE-SIM.exe
set -u
run=$1 prefix=$2 program=$3
fail() {
  echo "FAIL: $*"
  exit 1
}
"$run" --prefix "$prefix" --start || fail "no Wine session"
WINEPREFIX=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")
DISPLAY=$(cut -d' ' -f2 "$prefix.xvfb")
export WINEPREFIX DISPLAY WINEDEBUG=-all
# The loader that wine-run runs the prefix with.
wine=$("$run" --prefix "$prefix" --loader)
[ "$wine" = wine ] || export WINELOADER="$wine"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Some seconds under Wine (at some 30,000 races a second), long enough for progress lines,
# which come twice a second; nothing of ctest's left open.
races=100000
script -qfec "'$wine' '$program' --races $races" "$log" </dev/null >/dev/null 2>&1 3>&- 4>&- 5>&- \
  6>&- 7>&- 8>&- 9>&- || fail "race-sim.exe --races $races on a console: status $?"
# Wine's console draws on the terminal with sequences of its own around each character; without
# them, the program's own come out, the one that clears a line included.
text=$(sed -e ':a' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 'ta' "$log" | tr '\r' '\n')
printf "%s\n" "$text" | grep -qE "^race-sim: [0-9]+ of $races races, [0-9]+ races/s, " ||
  fail "no progress on the console: $(printf "%s\n" "$text" | head -n 5)"
printf "%s\n" "$text" | grep -qx "races=$races" || fail "no table on the console"
echo "PASS: progress and the table of $races races on a console"
