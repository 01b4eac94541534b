#!/bin/sh
# race-sim.exe prints the very bytes of the Linux race-sim, for a table of invocations.
#   same_traces.sh LINUX-RACE-SIM WINDOWS-RACE-SIM
set -u
linux=$1 windows=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
while read -r args; do
  [ -n "$args" ] || continue
  # shellcheck disable=SC2086
  "$linux" $args >"$tmp/linux" 2>/dev/null
  l=$?
  # shellcheck disable=SC2086
  "$windows" $args >"$tmp/windows" 2>/dev/null
  w=$?
  if [ "$l" != "$w" ]; then
    echo "FAIL: race-sim $args: exit status $w, on Linux $l"
    fail=1
  elif ! cmp -s "$tmp/linux" "$tmp/windows"; then
    echo "FAIL: race-sim $args: other bytes than on Linux"
    cmp "$tmp/linux" "$tmp/windows" | head -n 1
    fail=1
  elif [ ! -s "$tmp/linux" ]; then
    echo "FAIL: race-sim $args: printed nothing"
    fail=1
  else
    echo "ok: race-sim $args ($(wc -l <"$tmp/linux") lines)"
  fi
done <<'TABLE'
--press 0
--press 0 --press 1500
--press 0 --press 0
--press 2000 --press 100
--press 0 --press 1000 --press 1010 --until 1200
--until 500
--press 31536000000
--races 200
--help
--version
TABLE
exit $fail
