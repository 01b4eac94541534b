#!/bin/sh
# Runs a Windows program under Wine on a screen of DPI dots per inch, as every program that the
# prefix starts meanwhile takes it: for tests that run alone (RUN_SERIAL). The prefix's own
# setting comes back after the run.
#   at_dpi.sh WINE-RUN PREFIX DPI PROGRAM.exe [ARG...]
set -u
run=$1 prefix=$2 dpi=$3
shift 3
reg() { "$run" --prefix "$prefix" reg "$@" >/dev/null 2>&1; }
desktop='HKCU\Control Panel\Desktop'
before=$("$run" --prefix "$prefix" reg query "$desktop" /v LogPixels 2>/dev/null |
  sed -n 's/.*LogPixels *REG_DWORD *\(0x[0-9a-fA-F]*\).*/\1/p')
reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f || {
  echo "at_dpi.sh: cannot set $dpi dpi in $prefix" >&2
  exit 125
}
"$run" --prefix "$prefix" "$@"
status=$?
if [ -n "$before" ]; then
  reg add "$desktop" /v LogPixels /t REG_DWORD /d "$((before))" /f
else
  reg delete "$desktop" /v LogPixels /f
fi
exit $status
